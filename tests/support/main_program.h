#pragma once
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/services.h"
#include "platform/db/db.h"

#include <QVariantMap>
#include <memory>

namespace testsupport {

// A report manager for the services that does what the print sequence does
// before the manager shows (the operator stored, the caller's preparation)
// and then hands the category to `shown` instead of showing the manager.
inline core::Services::ReportManager reportManagerDouble(std::function<void(const QString &category)> shown)
{
    return [shown = std::move(shown)](const QString &category, const std::function<void()> &prepare) {
        core::storePrintOperator();
        if (prepare)
            prepare();
        if (shown)
            shown(category);
    };
}

// The main window and the data module as the program creates them, on the
// program folder of the test (create a ProgramFolder first, and the dialogs
// double before this, so that it outlives the windows).
struct MainProgram {
    std::unique_ptr<core::Tform_main> main;
    std::unique_ptr<core::TForm_data> data;

    MainProgram()
    {
        main = std::make_unique<core::Tform_main>();
        core::setForm_main(main.get());
        data = std::make_unique<core::TForm_data>();
        core::setForm_data(data.get());
        data->FormCreate();
    }
    ~MainProgram()
    {
        core::setForm_data(nullptr);
        data.reset();
        core::setForm_main(nullptr);
        main.reset();
    }

    // The services the main window hands to the subsystems.
    core::Services &services() { return main->services(); }

    // A statement on the main database with named values.
    void exec(const QString &sql, const QVariantMap &binds = {})
    {
        platform::db::Query q(data->conn);
        q.setSql(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bind(it.key(), it.value());
        q.execSql();
    }
    // The first column of the first row of a select.
    QVariant scalar(const QString &sql, const QVariantMap &binds = {})
    {
        const QVariantList row = platform::db::aggregate(data->conn, sql, binds);
        return row.isEmpty() ? QVariant() : row.first();
    }
    // The first column of every row of a select.
    QStringList column(const QString &sql, const QVariantMap &binds = {})
    {
        platform::db::Query q(data->conn);
        q.setSql(sql);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bind(it.key(), it.value());
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.asString(q.fieldNames().first()));
        return out;
    }
};

} // namespace testsupport
