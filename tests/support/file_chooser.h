#pragma once
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMap>
#include <QString>
#include <QTreeView>

namespace testsupport {

// The 类型 column of a file chooser's detail list, by file name, once the
// chooser has read `count` entries of its folder (it reads in the background).
inline QMap<QString, QString> fileTypesShown(QFileDialog &chooser, int count)
{
    QMap<QString, QString> shown;
    auto *view = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return shown;
    QDeadlineTimer deadline(10000);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shown.clear();
        const QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            shown.insert(model->index(row, 0, root).data().toString(), model->index(row, 2, root).data().toString());
    } while (shown.size() < count && !deadline.hasExpired());
    return shown;
}

} // namespace testsupport
