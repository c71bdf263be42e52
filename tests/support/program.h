#pragma once
#include "support/fixture.h"
#include "support/main_program.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QString>

namespace testsupport {

// The program as a widget test needs it: a temporary program folder with the
// delivered files, the dialogs scripted, the main window and the data module
// on that folder, and the services the main window hands to the windows. A
// test's own fixture derives from it and adds what its windows need.
struct Program {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    MainProgram program;
    std::unique_ptr<core::Tform_main> &main = program.main;
    std::unique_ptr<core::TForm_data> &data = program.data;

    Program() = default;
    explicit Program(const QString &op) { setOperator(op); }

    core::Services &services() { return program.services(); }
    // The operator in status-bar panel 1, as a login leaves it.
    void setOperator(const QString &op) { main->statusPanel(1)->setText(op); }

    void exec(const QString &sql, const QVariantMap &binds = {}) { program.exec(sql, binds); }
    QVariant scalar(const QString &sql, const QVariantMap &binds = {}) { return program.scalar(sql, binds); }
};

// The shown top-level window of that class, null when none is shown.
template <class W> W *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<W *>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace testsupport
