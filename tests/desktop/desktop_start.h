#pragma once
// The program as the desktop tests start it: what the program's start
// installs, the main window maximized, and the login as 超级管理员 at the
// login window over the disabled main window.
#include "core/operators/form_user.h"
#include "program/install.h"
#include "support/fixture.h"
#include "support/idle.h"
#include "support/main_program.h"
#include "support/recording_shell.h"
#include "platform/ui/desktop.h"
#include "platform/ui/keyline.h"
#include "ui_form_user.h"

#include <memory>

namespace desktop {

struct StartedProgram {
    std::unique_ptr<testsupport::ProgramFolder> folder;
    std::unique_ptr<testsupport::RecordingShell> shell;
    std::unique_ptr<testsupport::MainProgram> program;
};

// Starts the program and logs in; what went wrong, or an empty text.
inline QString startLoggedIn(StartedProgram &started)
{
    platform::desktop::follow();
    platform::keyline::install();
    started.folder = std::make_unique<testsupport::ProgramFolder>();
    if (!started.folder->isValid())
        return QStringLiteral("no program folder");
    started.shell = std::make_unique<testsupport::RecordingShell>();
    started.program = std::make_unique<testsupport::MainProgram>();
    core::Tform_main *main = started.program->main.get();
    program::installCommands(*main);
    main->showMaximized();
    if (!support::waitFor([&] { return main->loginWindow() && main->loginWindow()->isVisible(); }, 10000))
        return QStringLiteral("no login window");
    core::TForm_user *login = main->loginWindow();
    login->form()->ComboBox1->setEditText(QStringLiteral("超级管理员"));
    login->form()->Edit1->clear();
    login->BitBtn1Click();
    if (!support::waitFor([&] { return main->isEnabled() && !login->isVisible(); }, 10000))
        return QStringLiteral("the login did not end");
    return {};
}

} // namespace desktop
