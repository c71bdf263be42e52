// The batch sale: the range and its checks, the card numbers with their
// prefix, the numbers sold already, one transaction for the whole range (a
// failure sells nothing and writes no photo), the photo and the prints of
// every card after the commit, and the two openers.
#include "cards/commands.h"
#include "cards/form_dorv_plsk.h"
#include "cards/form_dorv_rl.h"
#include "platform/db/db.h"
#include "platform/system/clock.h"
#include "platform/values/password.h"
#include "support/cups_pdf.h"
#include "support/program.h"
#include "ui_form_dorv_plsk.h"
#include "ui_form_dorv_sk.h"
#include "ui_form_dorv_rl.h"
#include "platform/ui/grid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using cards::Tform_dorv_plsk;
using platform::Clock;
using platform::DialogAnswer;
using platform::DialogKind;

namespace {

const QString kOperator = QStringLiteral("营业员");

struct Program : testsupport::Program {
    QList<QPointer<Tform_dorv_plsk>> windows;
    cards::Tform_dorv_rl *cardRegister = nullptr;

    Program()
        : testsupport::Program(kOperator)
    {
        services().setReportManager({});
    }
    ~Program()
    {
        for (const auto &w : windows)
            delete w.data();
        delete cardRegister;
    }

    Tform_dorv_plsk *open()
    {
        windows << Tform_dorv_plsk::open(services());
        return windows.last();
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }
    QStringList cards() { return program.column("select kh from card order by rowid"); }
    QString photoFile(const QString &kh) const { return folder.file("pic/" + kh + ".jpg"); }
};

// A range and the registration boxes of a sale that passes every check.
void fill(Tform_dorv_plsk *w, const QString &start, const QString &end, const QString &prefix = QStringLiteral("空"))
{
    w->rangeForm()->Edit21->setText(start);
    w->rangeForm()->Edit20->setText(end);
    w->rangeForm()->ComboBox9->setCurrentIndex(w->rangeForm()->ComboBox9->findText(prefix));
    Ui::Tform_dorv_sk *f = w->form();
    f->Edit16->setText("200");
    f->Edit2->setText("100.5");
    f->Edit3->setText("0.9");
    f->Edit4->setText("李四");
}

void save(Tform_dorv_plsk *w)
{
    w->form()->BitBtn1->click();
}

// Sells 1 to 600 with 密码保护 after card 2 alone (so that the bar's second
// run, over the passwords hashed, is one card shorter than its first, over
// the numbers looked up), calling `atLook` at each look at the progress
// dialog's events during the second run, the bar's value then the card the
// look was made at.
void sellProtectedRange(Program &p, Tform_dorv_plsk *w, const std::function<void(QProgressDialog *)> &atLook)
{
    fill(w, "2", "2");
    p.dialogs.answer(DialogAnswer::Yes);
    save(w);
    QCOMPARE(p.count("select count(*) from card"), 1);
    p.dialogs.clear();

    const qint64 count = Tform_dorv_plsk::ProgressFrom * 3;
    fill(w, "1", QString::number(count));
    w->form()->CheckBox7->setChecked(true);
    w->form()->Edit6->setText("8888");
    p.dialogs.answer(DialogAnswer::Yes);
    int last = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QProgressDialog *d : w->findChildren<QProgressDialog *>())
            if (d->isVisible() && d->maximum() == count - 1 && d->value() > last) {
                last = d->value();
                atLook(d);
            }
    });
    timer.start(0);
    save(w);
    timer.stop();
}

} // namespace


// A small picture to import, in `dir`; empty when it could not be written.
static QString redPicture(const QTemporaryDir &dir)
{
    const QString jpg = dir.filePath("p.jpg");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    return picture.save(jpg, "JPEG") ? jpg : QString();
}

class TestBatchSale : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))); }
    void cleanup() { Clock::reset(); }

    // Start 5, end 5: a count of 1 in the question, card 5 with its card, log
    // and journal rows, and the final notice; the window keeps its values.
    void aRangeOfOneCard()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        QCOMPARE(w->windowTitle(), Tform_dorv_plsk::BatchManageMode);
        QCOMPARE(w->rangeForm()->ComboBox9->currentText(), QStringLiteral("空"));
        QVERIFY(!p.main->isEnabled());
        fill(w, "5", "5");
        // Enter: start, end, then the sale amount.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->rangeForm()->Edit21->setFocus();
        QTest::keyClick(w->rangeForm()->Edit21, Qt::Key_Return);
        QVERIFY(w->rangeForm()->Edit20->hasFocus());
        QTest::keyClick(w->rangeForm()->Edit20, Qt::Key_Return);
        QVERIFY(w->form()->Edit16->hasFocus());
        // Only digits reach the range boxes; the prefix takes no typing.
        QTest::keyClicks(w->rangeForm()->Edit21, "a-.");
        QTest::keyClick(w->rangeForm()->Edit21, Qt::Key_Backspace);
        QCOMPARE(w->rangeForm()->Edit21->text(), QStringLiteral("5"));
        QTest::keyClicks(w->rangeForm()->ComboBox9, "0");
        QCOMPARE(w->rangeForm()->ComboBox9->currentText(), QStringLiteral("空"));
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts(), (QStringList{"你确定要售出卡号从【5】到【5】的共【1】张磁卡吗？",
                                                 "此次总共销售出【1】张磁卡！"}));
        QCOMPARE(p.cards(), QStringList{"5"});
        QCOMPARE(p.scalar("select je from card").toDouble(), 100.5);
        QCOMPARE(p.scalar("select zt from card").toString(), QStringLiteral("正常"));
        QCOMPARE(p.scalar("select ms from card_XGJR").toString(),
                 QStringLiteral("售出卡号为【5】的磁卡，磁卡金额为【100.5】元"));
        QCOMPARE(p.scalar("select xfsm from card_xf").toString(), QStringLiteral("购卡消费"));
        QCOMPARE(w->rangeForm()->Edit21->text(), QStringLiteral("5"));
        QCOMPARE(w->form()->Edit4->text(), QStringLiteral("李四"));
        QVERIFY(w->isVisible());
    }

    // The range row sits across the top of the group: the window, at its
    // own fixed size, fits a 1024-wide screen with its frame.
    void theWindowFitsA1024WideScreen()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        w->layout()->activate();
        QVERIFY2(w->width() <= 1000, qPrintable(QStringLiteral("%1 wide").arg(w->width())));
        const QRect range = w->rangeForm()->GroupBox9->parentWidget()->geometry();
        const QRect amount = w->form()->Edit16->geometry();
        QVERIFY2(range.bottom() < amount.top(), "the range row lies above the sale amount");
    }

    void thePrefixIsNoWidth_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("sold");
        QTest::newRow("000 and 7") << "000" << "7" << "7" << QStringList{"0007"};
        QTest::newRow("0 and 10") << "0" << "10" << "10" << QStringList{"010"};
        QTest::newRow("007 without prefix") << "空" << "007" << "007" << QStringList{"7"};
        QTest::newRow("00 across a decade") << "00" << "8" << "11" << QStringList{"008", "009", "0010", "0011"};
    }

    void thePrefixIsNoWidth()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, sold);
        Program p;
        Tform_dorv_plsk *w = p.open();
        fill(w, start, end, prefix);
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.cards(), sold);
        QCOMPARE(p.count("select count(*) from card_xf"), sold.size());
        QCOMPARE(p.count("select count(*) from card_XGJR"), sold.size());
    }

    // The range checks, in order, before the question; nothing is written.
    void badRangesAreRefused_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("notice"); // empty: the general error notice
        QTest::newRow("no start") << "" << "3" << "初始卡号不可以为空！";
        QTest::newRow("no end") << "3" << "" << "终止卡号不可以为空！";
        QTest::newRow("12 to 3") << "12" << "3" << "开始卡号不可以大于终止卡号！";
        QTest::newRow("above the top") << "2147483647" << "2147483648" << QString();
        QTest::newRow("not digits") << "1a" << "3" << QString();
    }

    void badRangesAreRefused()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, notice);
        Program p;
        Tform_dorv_plsk *w = p.open();
        fill(w, start, end);
        save(w);
        QCOMPARE(p.dialogs.boxes().size(), 1);
        if (notice.isEmpty()) {
            QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        } else {
            QCOMPARE(p.dialogs.lastBox().text(), notice);
            QCOMPARE(p.dialogs.lastBox().request.caption, QStringLiteral("提示"));
        }
        QCOMPARE(p.count("select count(*) from card"), 0);
    }

    // The top of the range: 2147483640 to 2147483647 is 8 cards.
    void theTopOfTheRange()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        fill(w, "2147483640", "2147483647");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts().first(),
                 QStringLiteral("你确定要售出卡号从【2147483640】到【2147483647】的共【8】张磁卡吗？"));
        QCOMPARE(p.count("select count(*) from card"), 8);
        QCOMPARE(p.cards().last(), QStringLiteral("2147483647"));
    }

    // Save twice: the second run names every number as sold and sells none;
    // numbers sold before are skipped in order, the others sold.
    void numbersSoldAlreadyAreSkipped()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        fill(w, "1", "3");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        p.dialogs.clear();
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts().mid(1),
                 (QStringList{"注意：卡号【1】的磁卡已被售出.系统将销售其它磁卡！",
                              "注意：卡号【2】的磁卡已被售出.系统将销售其它磁卡！",
                              "注意：卡号【3】的磁卡已被售出.系统将销售其它磁卡！", "此次总共销售出【0】张磁卡！"}));
        QCOMPARE(p.count("select count(*) from card"), 3);
        QCOMPARE(p.count("select count(*) from card_xf"), 3);

        p.dialogs.clear();
        fill(w, "0", "4");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("此次总共销售出【2】张磁卡！"));
        QCOMPARE(p.cards(), (QStringList{"1", "2", "3", "0", "4"}));

        // No to the question: nothing is written.
        p.dialogs.clear();
        fill(w, "10", "12");
        p.dialogs.answer(DialogAnswer::No);
        save(w);
        QCOMPARE(p.dialogs.texts().size(), 1);
        QCOMPARE(p.count("select count(*) from card"), 5);
    }

    // A long range with numbers sold already at its ends and side by side
    // across its middle: each is named once, in order, before the count,
    // and every other number is sold.
    void numbersSoldAlreadyInALongRange()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        const QList<int> before{1, 2047, 2048, 2049, 2050, 4096, 4097, 5000};
        for (const int n : before) {
            fill(w, QString::number(n), QString::number(n), "0");
            p.dialogs.answer(DialogAnswer::Yes);
            save(w);
        }
        p.dialogs.clear();
        fill(w, "1", "5000", "0");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QStringList expected;
        for (const int n : before)
            expected << QStringLiteral("注意：卡号【0%1】的磁卡已被售出.系统将销售其它磁卡！").arg(n);
        expected << QStringLiteral("此次总共销售出【%1】张磁卡！").arg(5000 - before.size());
        QCOMPARE(p.dialogs.texts().mid(1), expected);
        QCOMPARE(p.count("select count(*) from card"), 5000);
        QCOMPARE(p.count("select count(distinct kh) from card_xf"), 5000);
        QCOMPARE(p.count("select count(*) from card where kh = '02048' and skrq is not null"), 1);
    }

    // A failure at the 40th card sells no card and writes no photo; the
    // password is hashed for each card with its own salt.
    void aFailureSellsNothing()
    {
        Program p;
        QTemporaryDir dir;
        const QString jpg = redPicture(dir);
        QVERIFY(!jpg.isEmpty());
        Tform_dorv_plsk *w = p.open();
        fill(w, "1", "50");
        w->importPicture(jpg);
        p.dialogs.answer(DialogAnswer::Yes);
        p.data->conn.failWriteAfter(3 * 39);
        save(w);
        p.data->conn.clearWriteFault();
        QCOMPARE(p.dialogs.lastBox().request.kind, DialogKind::ErrorBox);
        QCOMPARE(p.count("select (select count(*) from card) + (select count(*) from card_xf) + "
                         "(select count(*) from card_XGJR)"),
                 0);
        QVERIFY(!QFile::exists(p.photoFile("1")));
        QVERIFY(!QFile::exists(p.photoFile("39")));

        p.dialogs.clear();
        w->form()->CheckBox7->setChecked(true);
        w->form()->Edit6->setText(" 8888 ");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("此次总共销售出【50】张磁卡！"));
        QVERIFY(QFile::exists(p.photoFile("1")) && QFile::exists(p.photoFile("50")));
        const QStringList hashes = p.program.column("select mm from card where kh in ('1', '2')");
        QCOMPARE(hashes.size(), 2);
        QVERIFY(hashes[0] != hashes[1]);
        for (const QString &stored : hashes)
            QVERIFY(platform::password::verify(stored, "8888"));
    }

    // A picture folder that cannot be written: the cards are sold, one box
    // says so and that the photos were not stored, and the notice follows.
    void aPhotoFolderThatRefusesIsReported()
    {
        Program p;
        QTemporaryDir dir;
        const QString jpg = redPicture(dir);
        QVERIFY(!jpg.isEmpty());
        QVERIFY(QDir(p.folder.file("pic")).removeRecursively());
        {
            QFile blocker(p.folder.file("pic"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        Tform_dorv_plsk *w = p.open();
        fill(w, "1", "3");
        w->importPicture(jpg);
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.cards(), (QStringList{"1", "2", "3"}));
        const QList<testsupport::DialogCall> boxes = p.dialogs.boxes();
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[1].request.kind, DialogKind::ErrorBox);
        QVERIFY2(boxes[1].text().startsWith("本次操作已经保存成功，但相片没有保存下来，请在磁卡修改中重新插入相片！\n"),
                 qPrintable(boxes[1].text()));
        QCOMPARE(boxes[2].text(), QStringLiteral("此次总共销售出【3】张磁卡！"));
    }

    // 50 designed prints, each after the commit with the buffer of its card.
    void everyCardIsPrintedAfterTheCommit()
    {
        Program p;
        QStringList printed;
        qint64 storedAtFirstPrint = -1;
        p.services().setReportManager(testsupport::reportManagerDouble([&](const QString &category) {
            QCOMPARE(category, QStringLiteral("会员资料打印"));
            if (storedAtFirstPrint < 0)
                storedAtFirstPrint = p.count("select count(*) from card");
            printed << platform::db::aggregate(p.data->reportOneConn, "select 卡号 from report_card_zl").value(0).toString();
        }));
        Tform_dorv_plsk *w = p.open();
        fill(w, "101", "150");
        w->form()->CheckBox4->setChecked(true);
        w->form()->ComboBox8->setCurrentIndex(w->form()->ComboBox8->findText("设置的报表..."));
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(printed.size(), 50);
        QCOMPARE(printed.first(), QStringLiteral("101"));
        QCOMPARE(printed.last(), QStringLiteral("150"));
        QCOMPARE(storedAtFirstPrint, 50);
    }

    // A range long enough for the progress dialog sells every card.
    void aLongRange()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        fill(w, "1000", QString::number(1000 + Tform_dorv_plsk::ProgressFrom + 10));
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.count("select count(*) from card"), Tform_dorv_plsk::ProgressFrom + 11);
        QCOMPARE(p.count("select count(*) from card_xf"), Tform_dorv_plsk::ProgressFrom + 11);
    }

    // 取消 in the progress dialog of a long protected range, while the
    // passwords are hashed (a card costs tens of milliseconds), writes
    // nothing. The dialog's events are looked at by the time gone, not after
    // a count of cards: a click made just after one look is seen at the next,
    // a card or two later (a few at most, however fast the machine hashes),
    // not 64 (the cards a look used to wait for).
    void cancellingALongRangeWritesNothing()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        QList<int> looks;
        bool clicked = false;
        sellProtectedRange(p, w, [&](QProgressDialog *d) {
            if (clicked)
                return;
            looks << d->value();
            if (looks.size() < 6)
                return;
            QPushButton *cancel = d->findChild<QPushButton *>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            cancel->click();
            clicked = true;
        });
        QVERIFY(clicked);
        int widest = 0;
        for (qsizetype i = 1; i < looks.size(); ++i)
            widest = std::max(widest, looks[i] - looks[i - 1]);
        QVERIFY2(widest >= 1 && widest <= 8, qPrintable(QStringLiteral("cards between looks: %1").arg(widest)));
        QCOMPARE(p.count("select (select count(*) from card) + (select count(*) from card_xf) + "
                         "(select count(*) from card_XGJR)"),
                 3); // the card sold before
        QCOMPARE(p.dialogs.texts().size(), 2); // the question and the notice of the card sold before
        QVERIFY(w->findChildren<QProgressDialog *>().isEmpty());
    }

    // A timer's write (as the automatic unlock's pass makes one) that runs
    // while the progress dialog of a long range is shown commits on its own:
    // Esc in the dialog afterwards ends the batch, writes nothing of it and
    // undoes nothing of the timer's.
    void aTimerWriteDuringACancelledBatchKeepsItsWrite()
    {
        Program p;
        Tform_dorv_plsk *w = p.open();
        bool written = false, cancelled = false;
        sellProtectedRange(p, w, [&](QProgressDialog *d) {
            if (!written) {
                platform::db::transaction(p.data->conn, [&] {
                    platform::db::Query q(p.data->conn);
                    q.setSql("insert into kjczmxb (cz_name) values ('timer')");
                    q.execSql();
                });
                written = true;
            } else if (!cancelled) {
                QTest::keyClick(d, Qt::Key_Escape);
                cancelled = true;
            }
        });
        QVERIFY(written && cancelled);
        QCOMPARE(p.count("select count(*) from kjczmxb where cz_name = 'timer'"), 1);
        QCOMPARE(p.count("select (select count(*) from card) + (select count(*) from card_xf)"), 2);
    }

    // The plain receipts, one per card, read back from the test printer.
    void thePlainReceipts()
    {
        Program p;
        const QString base = QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000000);
        const qint64 first = base.toLongLong();
        Tform_dorv_plsk *w = p.open();
        fill(w, QString::number(first), QString::number(first + 1), "0");
        w->form()->CheckBox4->setChecked(true);
        w->form()->ComboBox8->setCurrentIndex(w->form()->ComboBox8->findText("原始小票..."));
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.dialogs.texts().last(), QStringLiteral("此次总共销售出【2】张磁卡！"));
        for (qint64 n : {first, first + 1}) {
            const QString kh = "0" + QString::number(n);
            QString text = testsupport::waitForPrintedText(kh);
            QVERIFY2(!text.isEmpty(), qPrintable("no receipt for " + kh));
            text.remove(QRegularExpression("\\s"));
            for (const char *line : {"批量售卡记录", "售卡金额：100.5", "持卡人:李四", "操作员:营业员"})
                QVERIFY2(text.contains(QString::fromUtf8(line)), line);
        }
    }

    // The register's "批量售卡&O" opens the window in its mode; the menu item
    // records its use.
    void theOpeners()
    {
        Program p;
        cards::installCommands(p.services());
        QVERIFY(p.main->isCommandEnabled("N39"));
        p.cardRegister = cards::openCardRegister(p.services());
        QVERIFY(p.cardRegister->form()->BitBtn2->isEnabled());
        p.cardRegister->BitBtn2Click();
        Tform_dorv_plsk *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<Tform_dorv_plsk *>(top); found && found->isVisible())
                w = found;
        QVERIFY(w);
        p.windows << w;
        QCOMPARE(w->windowTitle(), Tform_dorv_plsk::BatchMode);
        QVERIFY(w->form()->Edit1->isHidden());
        fill(w, "7", "8");
        p.dialogs.answer(DialogAnswer::Yes);
        save(w);
        QCOMPARE(p.cardRegister->grid()->rowCount(), 2);
        w->form()->BitBtn2->click();
        QVERIFY(p.main->isEnabled());
    }
};

QTEST_MAIN(TestBatchSale)
#include "test_batch_sale.moc"
