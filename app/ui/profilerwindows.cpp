#include "app/ui/profilerwindows.h"

#include "activation/ui/tactform.h"
#include "app/ui/askuser.h"
#include "app/ui/tlogform.h"
#include "app/ui/tsaveform.h"
#include "app/ui/tstepform.h"
#include "app/ui/ttickwatch.h"

namespace tickmeter {

ProfilerWindows::ProfilerWindows() = default;
ProfilerWindows::~ProfilerWindows() = default;
ProfilerWindows::ProfilerWindows(ProfilerWindows &&) noexcept = default;
ProfilerWindows &ProfilerWindows::operator=(ProfilerWindows &&) noexcept = default;

ProfilerWindows CreateProfilerWindows(Settings &settings, const StartupProject &start)
{
    ProfilerWindows windows;
    windows.main = std::make_unique<TTickwatch>(settings, start);
    windows.main->show();

    // The result viewer (TViewForm), its history popup (THistForm) and the
    // browser and never-called trees (TPTForm, TPTFormN) are created here,
    // in this order, once the viewer window exists.

    windows.stepForm = std::make_unique<TStepForm>();

    // The activating-methods editor asks its questions through the profiler's
    // message boxes and shows the window that opened it again when it hides.
    windows.actForm = std::make_unique<TActForm>();
    windows.actForm->setAnswerer(AskUser);
    TActForm *act = windows.actForm.get();
    TTickwatch *mainWindow = windows.main.get();
    windows.main->setActivationEditor(
        [act, mainWindow](const std::string &listPath) { act->OpenFor(mainWindow, listPath); });

    windows.logForm = std::make_unique<TLogForm>();
    windows.saveForm = std::make_unique<TSaveForm>();
    windows.main->setAuxiliaryWindows(windows.stepForm.get(), windows.logForm.get(),
                                      windows.saveForm.get());
    return windows;
}

} // namespace tickmeter
