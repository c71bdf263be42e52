#pragma once
#include "core/form_data.h"
#include "core/form_main.h"
#include "platform/db/db.h"

#include <QVariantMap>
#include <memory>

namespace testsupport {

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
        data.reset();
        main.reset();
    }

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
