#pragma once
#include "cards/form_dorv_sk.h"

#include <QString>

#include <memory>

namespace Ui { class Tform_dorv_plsk; }

namespace cards {

class Tform_dorv_rl;

// The batch sale: the registration window with its card number replaced by
// a start number, an end number and a prefix; Save sells every number of the
// range that is not sold yet, all with the same registration data, in one
// transaction, then writes the photo and prints for each card sold. Its
// caption is its mode: "批量售卡" from the card register, "批量售卡管理" from
// the main menu.
class Tform_dorv_plsk : public Tform_dorv_sk {
    Q_OBJECT
public:
    static const QString BatchMode;       // "批量售卡"
    static const QString BatchManageMode; // "批量售卡管理"

    // A range of this many cards or more shows a progress dialog whose
    // 取消 stops the batch before anything is written.
    static constexpr qint64 ProgressFrom = 200;

    // The main menu's 批量售卡 (after its right check).
    static Tform_dorv_plsk *open(core::Services &services);
    // The card register's "批量售卡&O".
    static Tform_dorv_plsk *open(Tform_dorv_rl &cardRegister);
    // Gives the card register its "批量售卡&O" command.
    static void installRegisterCommand(core::Services &services);

    explicit Tform_dorv_plsk(core::Services &services, QWidget *parent = nullptr);
    ~Tform_dorv_plsk() override;

    bool isSaleMode() const override { return true; }

    // The opening steps of the registration window, and the range emptied.
    void FormShow();
    // 保存&S: the range, the checks of a sale, the question, the sale.
    void BitBtn1Click() override;

    // The card number of a number of the range: the prefix ("空" for none)
    // followed by the number in decimal.
    QString cardNumber(qint64 number) const;

    Ui::Tform_dorv_plsk *rangeForm() const { return range.get(); }

protected:
    QString receiptTitle() const override;

private:
    std::unique_ptr<Ui::Tform_dorv_plsk> range;
};

} // namespace cards
