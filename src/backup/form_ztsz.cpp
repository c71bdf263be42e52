/*
 * Edits the start-screen settings stored in qvckxf.ini in the program folder: text, size, colour,
 * left and top offsets, font family, picture file and a button flag. FormShow clears the boxes and
 * refills them from the file, and BitBtn1Click writes all eight values back. The colour box holds
 * sixteen standard colours plus any stored colour not among them, and each item carries its
 * "#RRGGBB" text as data. The event filter limits the size, left and top boxes to numeric
 * characters.
 */
#include "backup/form_ztsz.h"
#include "ui_form_ztsz.h"

#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPixmap>

namespace backup {

namespace {

QString settingsFile() { return platform::Paths::inProgram(QStringLiteral("qvckxf.ini")); }

// Each setting is addressed by an INI section and key, both kept as UTF-8 literals and converted
// on each read or write.
struct Key {
    const char *section;
    const char *key;
};
const Key kText{"xsrr", "显示内容"}, kSize{"ztdx", "字体大小"}, kColour{"ztys", "字体颜色"},
    kLeft{"left", "左边距"}, kTop{"top", "上边距"}, kFont{"zx", "字型"}, kPicture{"pic", "图片"},
    kButton{"button", "按钮"};

QString read(const platform::IniFile &ini, const Key &k)
{
    return ini.readString(QString::fromUtf8(k.section), QString::fromUtf8(k.key));
}
void write(platform::IniFile &ini, const Key &k, const QString &value)
{
    ini.writeString(QString::fromUtf8(k.section), QString::fromUtf8(k.key), value);
}

// The standard colours of the colour box.
const char *const kColours[] = {"#000000", "#800000", "#008000", "#808000", "#000080", "#800080",
                                "#008080", "#808080", "#C0C0C0", "#FF0000", "#00FF00", "#FFFF00",
                                "#0000FF", "#FF00FF", "#00FFFF", "#FFFFFF"};

// A 16 by 12 pixmap filled with the colour serves as the item's icon in the colour box.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

Tform_ztsz::Tform_ztsz(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tform_ztsz>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_ztsz"));
    setWindowTitle(QStringLiteral("设置界面主题"));
    // The size box is editable, so these entries are only suggestions.
    ui->ComboBox1->addItems({"12", "18", "24", "36", "48", "72", "128"});
    for (const char *c : kColours)
        ui->ColorBox1->addItem(swatch(QColor(QString::fromLatin1(c))), QString::fromLatin1(c), QString::fromLatin1(c));
    // The filter goes on the size box's line edit rather than the combo box itself, because that
    // line edit is the widget that receives the typed keys.
    for (QWidget *box : {static_cast<QWidget *>(ui->ComboBox1->lineEdit()), static_cast<QWidget *>(ui->Edit2),
                         static_cast<QWidget *>(ui->Edit3)})
        box->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { platform::guarded([this] { SpeedButton1Click(); }); });
    // The picture dialog is titled "打开" on its first opening; SpeedButton1Click switches the title
    // to "选择图片..." for every later opening.
    m_pictureTitle = QStringLiteral("打开");
}

Tform_ztsz::~Tform_ztsz() = default;

bool Tform_ztsz::eventFilter(QObject *watched, QEvent *event)
{
    // Size, left and top take digits, "-", "." and Backspace only.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only keys with printable text are checked, so control keys pass through. A non-ASCII
        // digit, such as a full-width one, is refused by the < 128 test, and returning true
        // swallows the key.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QChar c = text.at(0);
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString Tform_ztsz::chosenColour() const
{
    return ui->ColorBox1->currentData().toString();
}

void Tform_ztsz::showColour(const QString &text)
{
    // An empty or unparseable stored text clears the selection, so chosenColour then returns an
    // empty string.
    const QColor colour(text);
    if (!colour.isValid()) {
        ui->ColorBox1->setCurrentIndex(-1);
        return;
    }
    // Normalises text such as "#ff0000" or "red" to "#FF0000", the upper-case form the standard
    // items use, so findData can match them.
    const QString name = colour.name(QColor::HexRgb).toUpper();
    int index = ui->ColorBox1->findData(name);
    if (index < 0) {
        ui->ColorBox1->addItem(swatch(colour), name, name);
        index = ui->ColorBox1->count() - 1;
    }
    ui->ColorBox1->setCurrentIndex(index);
}

void Tform_ztsz::FormShow()
{
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    ui->Edit4->clear();
    ui->ComboBox2->clear();
    // The font list is reloaded on every showing, before the stored family is selected from it.
    ui->ComboBox2->addItems(QFontDatabase::families());
    try {
        const platform::IniFile ini(settingsFile());
        ui->Edit1->setText(read(ini, kText));
        // An empty stored size shows 48.
        ui->ComboBox1->setEditText(read(ini, kSize).isEmpty() ? QStringLiteral("48") : read(ini, kSize));
        showColour(read(ini, kColour));
        ui->Edit2->setText(read(ini, kLeft));
        ui->Edit3->setText(read(ini, kTop));
        ui->ComboBox2->setCurrentText(read(ini, kFont));
        ui->Edit4->setText(read(ini, kPicture));
        // Any stored value other than exactly "false", including no value at all, checks the box.
        ui->CheckBox1->setChecked(read(ini, kButton) != QLatin1String("false"));
    } catch (...) {
        platform::dialogs().appMessage(QStringLiteral("错误：") + platform::currentExceptionText());
    }
}

void Tform_ztsz::BitBtn1Click()
{
    try {
        platform::IniFile ini(settingsFile());
        write(ini, kText, ui->Edit1->text());
        write(ini, kSize, ui->ComboBox1->currentText());
        write(ini, kColour, chosenColour());
        write(ini, kLeft, ui->Edit2->text());
        write(ini, kTop, ui->Edit3->text());
        write(ini, kFont, ui->ComboBox2->currentText());
        write(ini, kPicture, ui->Edit4->text());
        // Stored as "true" or "false", the form that FormShow reads back.
        write(ini, kButton, ui->CheckBox1->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (...) {
        platform::dialogs().appMessage(QStringLiteral("错误：") + platform::currentExceptionText());
    }
    // The dialog closes even after a failed write, once the error message has been shown.
    close();
}

void Tform_ztsz::SpeedButton1Click()
{
    QFileDialog chooser(this, m_pictureTitle, QString(),
                        QStringLiteral("JPEG Image File (*.jpg);;Bitmaps (*.bmp);;APRO APF Format (*.apf);;"
                                       "JPEG Image File (*.jpeg);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
                                       "Metafiles (*.wmf)"));
    chooser.setObjectName(QStringLiteral("OpenPictureDialog1"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    platform::look::showChineseFileTypes(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    const int result = platform::dialogs().execModal(chooser);
    m_pictureTitle = QStringLiteral("选择图片...");
    // Only an accepted choice replaces the picture path; cancelling keeps the old path.
    if (result == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        ui->Edit4->setText(chooser.selectedFiles().first());
}

} // namespace backup
