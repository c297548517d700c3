#include "app/ui/profilerwindows.h"

#include "activation/ui/tactform.h"
#include "app/ui/askuser.h"
#include "app/ui/tlogform.h"
#include "app/ui/tsaveform.h"
#include "app/ui/tstepform.h"
#include "app/ui/ttickwatch.h"
#include "viewer/ui/tviewform.h"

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

    // The result viewer creates its history popup and the browser and
    // never-called trees itself, in that order. "View" sizes and shows it
    // and loads run 1 of the chosen result file.
    windows.viewForm = std::make_unique<TViewForm>();
    windows.viewForm->setQuestion([](const std::string &text) { return AskUser(text, 2, 0) == 3; });
    windows.viewForm->setCentreOver(windows.main.get());
    TViewForm *viewer = windows.viewForm.get();
    windows.main->setViewer([viewer](const TTickwatch::ViewRequest &r) {
        return viewer->View(r.resultFile.toLocal8Bit().toStdString(), r.cycles, r.threshold,
                            r.otherIndex, r.localIndex, r.otherMHz);
    });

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
