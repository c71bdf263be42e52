/*
 * Checks that a fresh testsupport::ProgramFolder is valid, that platform::Paths reports its path
 * and its config folder, and that its data folder holds the three data files the program opens.
 */
#include "support/fixture.h"
#include "platform/files/paths.h"

#include <QFile>
#include <QtTest>

class TestFixture : public QObject {
    Q_OBJECT
private slots:
    void laysOutAFreshProgramFolder()
    {
        testsupport::ProgramFolder folder;
        QVERIFY(folder.isValid());
        QCOMPARE(platform::Paths::programFolder(), folder.path());
        QVERIFY(QFile::exists(folder.file("data/dorvxt.dll")));
        QVERIFY(QFile::exists(folder.file("data/report.mdb")));
        QVERIFY(QFile::exists(folder.file("data/report_one.mdb")));
        QCOMPARE(platform::Paths::configFolder(), folder.configFolder());
    }
};

QTEST_GUILESS_MAIN(TestFixture)
#include "test_fixture.moc"
