#pragma once

// Window tests reach a form's controls by their object names.

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace tickmeter::test {

// The child of `form` named `name`; a test without it cannot go on.
template <typename T> T *child(QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

} // namespace tickmeter::test
