#pragma once
#include <functional>
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "platform/values/money.h"

class QComboBox;
namespace Ui { class Tform_dorv_sk; }
namespace core { class Services; }
namespace platform::look { class EnterChain; }

namespace cards {

class Tform_dorv_rl;

// The read-only view of the lockers rented by a card, shown modally over the
// window given; provided by the subsystem that owns the lockers.
using LockerView = void(QWidget &owner, const QString &cardNumber);
inline const QString kLockerView = QStringLiteral("lockers.cardView");

// The list a registration window was opened on (the card register, the card
// query): its current card and moving along it.
class CardList {
public:
    virtual ~CardList() = default;
    // The card number of the current row ("" when there is none).
    virtual QString currentCardNumber() const = 0;
    // Moves the current row; false (and no move) past either end.
    virtual bool moveBy(int rows) = 0;
    // Reads the list again after a card was written.
    virtual void refresh() = 0;
};

// The card register as the list of a registration window; it does nothing
// once the register has closed.
std::unique_ptr<CardList> registerList(Tform_dorv_rl &list);

// The card registration window: sells a single card, changes a sold card's
// data and photo, or shows a card. The opener chooses the operation by the
// caption (one of the mode texts below) after showing the window.
class Tform_dorv_sk : public QDialog {
    Q_OBJECT
public:
    static const QString SaleMode;         // "磁卡销售": from the card register
    static const QString SaleManageMode;   // "磁卡销售管理": from the main menu
    static const QString ModifyMode;       // "磁卡修改": the register's current card
    static const QString ModifyManageMode; // "磁卡修改管理": the card given at the password gate
    static const QString DetailMode;       // "磁卡详细": view only

    explicit Tform_dorv_sk(core::Services &services, QWidget *parent = nullptr);
    ~Tform_dorv_sk() override;

    QString mode() const { return windowTitle(); }
    // A mode that sells (also the batch sale's).
    virtual bool isSaleMode() const;
    bool isModifyMode() const;

    // The list that "上一&P", "下一&N" and ActdisplayExecute work on (not set
    // for the menu's sale and the gate's modify).
    void setCardList(std::unique_ptr<CardList> list);
    CardList *cardList() const { return m_list.get(); }

    // The opening steps: clear, the two pickers, the pick lists and whether
    // the points group shows.
    void FormShow();

    // Locks a box: it shows its text and keeps the focus in the Enter chain,
    // but the operator cannot change it.
    void lockBox(QWidget *box);
    // Keeps the main window disabled until this window closes.
    void lockMainWindow();

    void ActclearExecute();
    // Shows the list's current card.
    void ActdisplayExecute();
    // Shows the card whose number is in the card-number box; nothing when
    // there is none.
    void Actdiplay1Execute();
    // Fills the print buffer row of the designed print from the boxes.
    void Actprint1Execute();

    virtual void BitBtn1Click(); // 保存
    void BitBtn2Click();      // 退出
    void BitBtn3Click();      // 上一
    void BitBtn4Click();      // 下一
    void SpeedButton1Click(); // 插入相片
    // 查看储物柜: the lockers rented by the card in the card-number box, in the
    // read-only view the services provide as kLockerView (disabled without it).
    void SpeedButton2Click();
    // A change of the period-type text by the operator.
    void ComboBox2Change();

    // The lines of the plain receipt as the boxes stand.
    QStringList receiptLines() const;
    // Whether the designed print of the window's category can be made: while
    // the services hold a report manager.
    bool designedPrintAvailable() const;
    // "打印设置" and the designed print after saving: the operator and the
    // report_card_zl row stored, then the manager on "会员资料打印".
    void SpeedButton4Click();

    // The picture in the photo frame, and whether it was chosen with
    // "插入相片" since opening or the last clear (then Save writes it).
    QImage shownPhoto() const { return m_photo; }
    bool photoChosen() const { return m_photoChosen; }
    // Takes a picture file as "插入相片" does after the chooser.
    void importPicture(const QString &file);

    // The card shown last (every column but the password).
    QVariantMap shownCard() const { return m_card; }

    Ui::Tform_dorv_sk *form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    // What Save writes beside the card number, checked and converted before
    // anything is written: the card row (no `kh`, `pic`, `skje`, `je`), the
    // sale amount and the balance rounded. Checks 2 to 10 of a sale, in
    // order; a refused box gets the focus and its notice, and nothing is
    // returned.
    struct SaleValues {
        QVariantMap row;
        platform::Money skje;
        platform::Money je;
    };
    std::optional<SaleValues> readSaleValues();
    // Writes the chosen photo as pic/<kh>.jpg (nothing when none was chosen).
    // Throws when it cannot: a card number that makes no file name, a
    // folder or file that cannot be written.
    void storePhoto(const QString &kh);
    // What the steps after a saved card did not do, for guardedAfterSaving.
    static const QString kPhotoNotStored;
    static const QString kListNotRefreshed;
    static const QString kBalanceNotRead;
    static const QString kReceiptNotPrinted;
    // The receipt or the designed print, when "保存后打印" is ticked; a
    // failing print is reported.
    void printAfterSaving();
    // The title of the plain receipt.
    virtual QString receiptTitle() const;
    platform::look::EnterChain *enterChain() const { return m_enter; }
    core::Services &services() const { return m_services; }

private:
    void setupEnterChain();
    void fillPickList(QComboBox *box, const char *column);
    void showCard(const QVariantMap &card);
    void showPhoto(const QImage &picture);
    void loadPlaceholder();
    void unlockMainWindow();

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_dorv_sk> ui;
    std::unique_ptr<CardList> m_list;
    platform::look::EnterChain *m_enter = nullptr;
    QVariantMap m_card;
    QImage m_photo;
    QByteArray m_photoJpeg; // the JPEG file of the shown picture, when there is one
    bool m_photoChosen = false;
    bool m_lockedMain = false;
};

// --- openers ----------------------------------------------------------------

// Main menu 磁卡销售 (after its right check): a sale in mode "磁卡销售管理".
Tform_dorv_sk *openCardSale(core::Services &services);
// The card register's "售卡&S": a sale in mode "磁卡销售".
Tform_dorv_sk *openCardSale(Tform_dorv_rl &list);
// The card register's "修改&G": mode "磁卡修改" on its current card.
Tform_dorv_sk *openCardModify(Tform_dorv_rl &list);
// The card password gate: mode "磁卡修改管理" on the card it checked. The
// main window stays usable.
Tform_dorv_sk *openCardModify(core::Services &services, const QString &cardNumber);
// The card register's "详细&D" and a double click on its list.
Tform_dorv_sk *openCardDetail(Tform_dorv_rl &list);
// The card query's "详细&M": mode "磁卡详细" on the query's current card; card
// number and balance locked, the main window stays usable.
Tform_dorv_sk *openCardDetail(core::Services &services, std::unique_ptr<CardList> list);

// Gives the card register its sale, modify and detail commands.
void registerCardSaleWindow(core::Services &services);

} // namespace cards
