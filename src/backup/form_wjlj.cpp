/*
 * Runs a folder chooser: the drive box lists the mounted volumes, and the list shows the folders
 * from a volume root down to the open folder, then that folder's subfolders. openFolder rebuilds
 * the list and matches the drive box with their signals blocked, so only user actions reach the
 * connected lambdas. Choosing a drive or selecting a list item sets m_directory and emits
 * directoryChanged; activating an item only rebuilds the list around that folder.
 */
#include "backup/form_wjlj.h"
#include "ui_form_wjlj.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace backup {

Tform_wjlj::Tform_wjlj(const QString &start, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tform_wjlj>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_wjlj"));
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Each root path is listed once; volumes that are invalid or not ready are skipped, and
        // the sort puts the box in alphabetical order.
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    }
    roots.sort();
    ui->DriveComboBox1->addItems(roots);
    // textActivated fires only on a user choice, not on setCurrentIndex, so the matching done in
    // openFolder does not loop back here.
    connect(ui->DriveComboBox1, &QComboBox::textActivated, this, [this](const QString &root) {
        openFolder(root);
        m_directory = root;
        emit directoryChanged(root);
    });
    connect(ui->DirectoryListBox1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!item)
            return;
        // Each item carries its full path in Qt::UserRole, while its shown text is only the
        // indented folder name.
        m_directory = item->data(Qt::UserRole).toString();
        emit directoryChanged(m_directory);
    });
    connect(ui->DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        openFolder(item->data(Qt::UserRole).toString());
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    // The start path is kept as given, even when openFolder falls back to an existing parent of
    // it.
    m_directory = start;
    openFolder(start);
}

Tform_wjlj::~Tform_wjlj() = default;

void Tform_wjlj::openFolder(const QString &path)
{
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // Walks up from a missing path to the nearest existing folder, stopping at the root; for
    // example, /a/b/missing opens /a/b when that exists.
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();

    // Blocks currentItemChanged during the rebuild, so clear and setCurrentItem neither overwrite
    // m_directory nor emit directoryChanged.
    const QSignalBlocker blocker(ui->DirectoryListBox1);
    ui->DirectoryListBox1->clear();
    QStringList chain;
    // Collects the ancestors root-first: for /a/b the chain is /, /a, /a/b, indented by 0, 2 and 4
    // spaces.
    for (QDir d(folder);; ) {
        chain.prepend(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QDir::rootPath() ? p : QFileInfo(p).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, ui->DirectoryListBox1);
        item->setData(Qt::UserRole, p);
        ++depth;
    }
    // The last chain item is the open folder itself; it becomes current after its subfolders are
    // added one level deeper (6 spaces in the example).
    QListWidgetItem *open = ui->DirectoryListBox1->item(ui->DirectoryListBox1->count() - 1);
    const QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &child : children) {
        auto *item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + child, ui->DirectoryListBox1);
        item->setData(Qt::UserRole, QDir(folder).absoluteFilePath(child));
    }
    ui->DirectoryListBox1->setCurrentItem(open);
    // Selects the drive that holds the folder, but only when its root is listed in the box.
    const QStorageInfo volume(folder);
    const int drive = ui->DriveComboBox1->findText(volume.rootPath());
    if (drive >= 0) {
        const QSignalBlocker driveBlocker(ui->DriveComboBox1);
        ui->DriveComboBox1->setCurrentIndex(drive);
    }
}

} // namespace backup
