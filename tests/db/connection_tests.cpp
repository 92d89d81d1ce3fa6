#include "common/error.h"
#include "db/connection.h"
#include "db/pgconnect.h"
#include "db/writetransaction.h"
#include "support/pgserver.h"
#include "support/temphome.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>
#include <thread>

namespace {

QString odbcDsn(const QString& databaseFile)
{
    return QStringLiteral("[ODBC]\nDRIVER=SQLite3\nDatabase=%1\n").arg(databaseFile);
}

int countRows(Connection& connection, const QString& sql)
{
    QSqlQuery query(connection.database());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    return query.next() ? query.value(0).toInt() : -1;
}

// The rows of a statement, each as its values joined by '|'.
QStringList rows(Connection& connection, const QString& sql)
{
    QSqlQuery query(connection.database());
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    QStringList result;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i).toString());
        result.append(values.join('|'));
    }
    return result;
}

void insertResults(Connection& connection, const QStringList& values)
{
    QSqlQuery query(connection.database());
    for (const QString& row : values)
        ASSERT_TRUE(query.exec("INSERT INTO RACR (driver, car, date, trackid, multiplayer, besttime, shard) VALUES "
                               + row))
            << row.toStdString() << ": " << query.lastError().text().toStdString();
}

// Runs statements on a database file through a connection of their own, as another program would.
void runOnFile(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other program");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("other program");
}

// The saved queries as the first build wrote them into every database it made.
const QString firstWeeklyBest = QStringLiteral(
    "CREATE VIEW weeklybest AS"
    " SELECT TRACKLIST.trackname, iif(RACR.multiplayer=1,'MP','SP') AS Racetype,"
    " MIN(RACR.besttime) AS besttime, RACR.driver, RACR.car, RACR.date"
    " FROM RACR INNER JOIN TRACKLIST ON TRACKLIST.trackid=RACR.trackid"
    " GROUP BY TRACKLIST.trackname, RACR.multiplayer"
    " ORDER BY TRACKLIST.trackname, RACR.multiplayer");
const QString firstDriverStats = QStringLiteral(
    "CREATE VIEW driverstats AS"
    " SELECT RACR.driver, TRACKLIST.trackname, iif(RACR.multiplayer=1,'MP','SP') AS Racetype,"
    " RACR.besttime, RACR.car, RACR.date, RACR.shard"
    " FROM RACR INNER JOIN TRACKLIST ON TRACKLIST.trackid=RACR.trackid"
    " ORDER BY RACR.driver, TRACKLIST.trackname, RACR.multiplayer, RACR.besttime");

struct ProcessRun {
    int status = -1;   // -1: crashed or still running at the deadline (then killed)
    QString out;
    QString err;
};

ProcessRun finish(QProcess& process, int deadlineMs)
{
    ProcessRun run;
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(Connection, FreshDatabaseIsCreatedWithSchemaTracksAndViews)
{
    TempHome home;
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    QSignalSpy connected(&connection, &Connection::connected);
    const QStringList tables = connection.tableNames();   // connects first
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(connection.engine(), Engine::Sqlite);
    EXPECT_EQ(tables, (QStringList{"DRIVERS", "RACR", "TRACKLIST"}));
    EXPECT_EQ(connection.viewNames(), (QStringList{"weeklybest", "driverstats"}));
    EXPECT_EQ(countRows(connection, "select count(*) from TRACKLIST"), 90);
    EXPECT_EQ(countRows(connection, "select trackid from TRACKLIST where trackname='SPEED FAIR'"), 501);
    EXPECT_EQ(connection.fieldNames("TRACKLIST"), (QStringList{"trackid", "trackname"}));
    EXPECT_EQ(connection.fieldNames("RACR"),
              (QStringList{"id", "driver", "car", "date", "trackid", "multiplayer", "besttime", "shard"}));
    EXPECT_EQ(connection.fieldNames("DRIVERS").size(), 17);
}

TEST(Connection, DatabaseAssignsIdsAndRefusesDuplicateResultsAndDrivers)
{
    TempHome home;
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    QSqlQuery query(connection.database());
    const QString insert = QStringLiteral(
        "INSERT INTO RACR (driver,car,[date],trackid,multiplayer,besttime,shard) "
        "VALUES ('kestrel','A B','2011-06-01  12:34:56',10,1,'95.230','APEX')");
    ASSERT_TRUE(query.exec(insert));
    EXPECT_FALSE(query.exec(insert));   // same six duplicate-check columns
    ASSERT_TRUE(query.exec("select id from RACR"));
    ASSERT_TRUE(query.next());
    EXPECT_GT(query.value(0).toInt(), 0);
    ASSERT_TRUE(query.exec("INSERT INTO DRIVERS (drivername) VALUES ('kestrel')"));
    EXPECT_FALSE(query.exec("INSERT INTO DRIVERS (drivername) VALUES ('kestrel')"));
}

TEST(Connection, SavedQueriesAnswerOnStoredResults)
{
    TempHome home;
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    QSqlQuery query(connection.database());
    for (const char* values : {"('kestrel','c','d1',10,1,'95.2','APEX')", "('pilot000','c','d2',10,1,'94.1','APEX')",
                               "('kestrel','c','d3',10,2,'99.0','APEX')"})
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO RACR (driver,car,[date],trackid,multiplayer,besttime,shard) VALUES ")
                               + values));
    ASSERT_TRUE(query.exec("select trackname, Racetype, besttime, driver from weeklybest"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "BAY BRIDGE");
    EXPECT_EQ(query.value(1).toString(), "MP");
    EXPECT_EQ(query.value(2).toString(), "94.1");
    EXPECT_EQ(query.value(3).toString(), "pilot000");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(1).toString(), "SP");
    EXPECT_EQ(countRows(connection, "select count(*) from driverstats where driver='kestrel'"), 2);
}

TEST(Connection, ExistingFileIsOpenedAsItIs)
{
    // A file of other tables, and one with only some of the program's (its statements then report
    // the missing ones; even a saved query an earlier build wrote stays), are used as they are.
    struct File {
        QStringList statements;
        QStringList tables;
        QStringList views;
    };
    const File files[] = {
        {{"create table results (a integer)"}, {"results"}, {}},
        {{"CREATE TABLE RACR (id INTEGER PRIMARY KEY, driver TEXT, car TEXT, date TEXT, trackid INTEGER,"
          " multiplayer INTEGER, besttime TEXT, shard TEXT)",
          "CREATE TABLE TRACKLIST (trackid INTEGER PRIMARY KEY, trackname TEXT NOT NULL)", firstWeeklyBest},
         {"RACR", "TRACKLIST"},
         {"weeklybest"}},
    };
    for (const File& file : files) {
        TempHome home;
        runOnFile(home.file("RACR.db"), file.statements);
        const QByteArray before = home.read("RACR.db");
        {
            Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
            EXPECT_EQ(connection.tableNames(), file.tables);
            EXPECT_EQ(connection.viewNames(), file.views);
            QSqlQuery query(connection.database());
            EXPECT_FALSE(query.exec("select count(*) from DRIVERS"));
            EXPECT_TRUE(query.lastError().text().contains("no such table")) << query.lastError().text().toStdString();
        }
        EXPECT_EQ(home.read("RACR.db"), before);
        EXPECT_FALSE(QFile::exists(home.file("RACR.db-wal")));
    }
}

TEST(Connection, FileWithoutTablesGetsTheSchema)
{
    // A 0-byte file, and one whose first start was cut off after it had chosen its journal.
    for (const bool zeroBytes : {true, false}) {
        TempHome home;
        if (zeroBytes)
            home.write("RACR.db", {});
        else
            runOnFile(home.file("RACR.db"), {"PRAGMA journal_mode=WAL", "create table t (a)", "drop table t"});
        Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
        EXPECT_EQ(connection.tableNames(), (QStringList{"DRIVERS", "RACR", "TRACKLIST"}));
        EXPECT_EQ(connection.viewNames(), (QStringList{"weeklybest", "driverstats"}));
        EXPECT_EQ(countRows(connection, "select count(*) from TRACKLIST"), 90);
        EXPECT_EQ(rows(connection, "PRAGMA journal_mode"), QStringList{"wal"});
    }
}

// The program folder's own database, or a new one on the tests' PostgreSQL server named in the
// folder's racr.ini.
class ConnectionOn : public ::testing::TestWithParam<Engine> {
protected:
    void useEngine(const TempHome& home) const
    {
        if (GetParam() == Engine::Postgres)
            home.write("racr.ini", QStringLiteral("[settings]\ndatabase=%1\n").arg(pgtest::newDatabase()).toUtf8());
    }
};

TEST_P(ConnectionOn, FirstStartsAtTheSameMomentShareOneDatabase)
{
    // Two starts of a new database, let go together: both use the one new schema, and neither
    // removes it with the other's results.
    for (int round = 0; round < 5; ++round) {
        TempHome home;
        useEngine(home);
        QProcess starts[2];
        for (int i = 0; i < 2; ++i) {
            starts[i].start(CONNECT_PROBE_PATH, {home.file("connection.dsn"), home.file("RACR.db"),
                                                 QStringLiteral("driver%1").arg(i)});
            ASSERT_TRUE(starts[i].waitForReadyRead(10'000));   // "ready"
        }
        for (QProcess& start : starts)
            start.closeWriteChannel();   // go
        for (QProcess& start : starts) {
            const ProcessRun run = finish(start, 60'000);
            EXPECT_EQ(run.status, 0) << "round " << round << ": " << run.err.toStdString();
            EXPECT_EQ(run.out, "ready\n90\n");
        }
        Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
        connection.open();
        EXPECT_EQ(rows(connection, "select driver from RACR order by driver"), (QStringList{"driver0", "driver1"}))
            << "round " << round;
        EXPECT_EQ(countRows(connection, "select count(*) from TRACKLIST"), 90);
    }
}

TEST_P(ConnectionOn, WeeklyBestIsTheFastestTimeOfEachIsoWeekTrackAndRaceType)
{
    TempHome home;
    useEngine(home);
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    insertResults(connection, {
        "('slow', 'Audi R8', '2011-06-01  12:00:00', 10, 1, '112.215', 'APEX')",
        "('fast', 'BMW M3', '2011-06-02  09:30:00', 10, 1, '86.372', 'APEX')",
        "('fast', 'BMW M3', '2011-06-03  09:30:00', 10, 1, '112.1', 'APEX')",
        // The next week: an equal time goes to whoever drove it first.
        "('later', 'Ford GT', '2011-06-09  08:00:00', 10, 1, '90.000', 'APEX')",
        "('first', 'Seat Leon', '2011-06-07  20:00:00', 10, 1, '90.0', 'APEX')",
        // A Sunday still in the last week of the year before; a Monday without a time of day.
        "('sunday', 'Audi R8', '2010-01-03  23:59:59', 10, 2, '101.5', 'APEX')",
        "('monday', 'Audi R8', '2010-01-04', 10, 2, '99.25', 'APEX')",
        // Any event type but 1 is single player: one race type, one fastest time of the week.
        "('other', 'Audi R8', '2010-01-05', 10, 0, '98.5', 'APEX')",
        // A date that is not a date has no week; such results come after the weeks on every engine.
        "('undated', 'Mini', 'yesterday', 10, 1, '95.0', 'APEX')",
    });
    // Unquoted names work alike on every engine.
    EXPECT_EQ(rows(connection, "select trackname, Racetype, besttime, driver, car, date, week from weeklybest"),
              (QStringList{
                  "BAY BRIDGE|MP|86.372|fast|BMW M3|2011-06-02  09:30:00|2011-W22",
                  "BAY BRIDGE|MP|90.0|first|Seat Leon|2011-06-07  20:00:00|2011-W23",
                  "BAY BRIDGE|MP|95.0|undated|Mini|yesterday|",
                  "BAY BRIDGE|SP|101.5|sunday|Audi R8|2010-01-03  23:59:59|2009-W53",
                  "BAY BRIDGE|SP|98.5|other|Audi R8|2010-01-05|2010-W01",
              }));
    EXPECT_EQ(rows(connection, "select besttime, Racetype from driverstats where driver = 'fast'"),
              (QStringList{"86.372|MP", "112.1|MP"}));
}

// Results as a real service and hand-made files give them over months: a time that is no
// number is never a week's best (a week of nothing else has no row), an impossible date has no
// week, and both engines give the same rows in the same order.
TEST_P(ConnectionOn, SavedQueriesPassOverTimesThatAreNoNumberAndDatesThatCannotBe)
{
    TempHome home;
    useEngine(home);
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    insertResults(connection, {
        "('a', 'Mini', '2011-06-01  10:00:00', 10, 1, '101.000', 'APEX')",
        "('b', 'Mini', '2011-06-02  10:00:00', 10, 1, '95.100', 'APEX')",
        "('c', 'Mini', '2011-06-03  10:00:00', 10, 1, '', 'APEX')",
        "('d', 'Mini', '2011-06-03  10:00:00', 10, 1, 'DNF', 'APEX')",
        "('e', 'Mini', '2011-06-03  10:00:00', 10, 1, NULL, 'APEX')",
        "('f', 'Mini', '2011-06-09  10:00:00', 10, 1, 'DNF', 'APEX')",
        "('g', 'Mini', '2011-02-30  10:00:00', 10, 1, '80.0', 'APEX')",
        "('h', 'Mini', '2011-03-02  10:00:00', 10, 1, '90.0', 'APEX')",
    });
    EXPECT_EQ(rows(connection, "select besttime, driver, week from weeklybest"),
              (QStringList{"90.0|h|2011-W09", "95.100|b|2011-W22", "80.0|g|"}));
    EXPECT_EQ(rows(connection, "select driver from driverstats where driver in ('a', 'b', 'c', 'd', 'e')"),
              (QStringList{"a", "b", "c", "d", "e"}));
    insertResults(connection, {"('a', 'Mini', '2011-06-04  10:00:00', 10, 1, '', 'APEX')",
                               "('a', 'Mini', '2011-06-04  10:00:00', 10, 1, NULL, 'APEX')",
                               "('a', 'Mini', '2011-06-04  10:00:00', 10, 1, '99.5', 'APEX')"});
    EXPECT_EQ(rows(connection, "select besttime from driverstats where driver = 'a'"),
              (QStringList{"99.5", "101.000", "", ""}));
}

TEST_P(ConnectionOn, SavedQueriesTheBuildBeforeWroteAreUpgraded)
{
    // The views as the build before wrote them: on PostgreSQL with the race type quoted, and
    // grouped by the stored event type on both engines.
    const bool postgres = GetParam() == Engine::Postgres;
    const QString weeklyBest = QStringLiteral(
        "CREATE VIEW weeklybest AS"
        " SELECT trackname, %1, besttime, driver, car, date, week FROM"
        " (SELECT TRACKLIST.trackname, iif(r.multiplayer=1,'MP','SP') AS %1, r.besttime, r.driver,"
        " r.car, r.date, r.multiplayer, %2 AS week,"
        " row_number() OVER (PARTITION BY r.trackid, r.multiplayer, r.thursday"
        " ORDER BY r.besttime IS NULL, %3, r.date, r.id) AS place"
        " FROM (SELECT *, %4 AS thursday FROM RACR) AS r"
        " INNER JOIN TRACKLIST ON TRACKLIST.trackid=r.trackid)%5"
        " WHERE place=1"
        " ORDER BY trackname, multiplayer, week")
        .arg(postgres ? "\"Racetype\"" : "Racetype",
             postgres ? "to_char(r.thursday, 'IYYY-\"W\"IW')"
                      : "strftime('%Y', r.thursday) || '-W' || printf('%02d', (strftime('%j', r.thursday) - 1) / 7 + 1)",
             postgres ? "racr_number(r.besttime)" : "CAST(r.besttime AS REAL)",
             postgres ? "racr_thursday(date)" : "date(substr(date, 1, 10), '-3 days', 'weekday 4')",
             postgres ? " AS best" : "");
    const QString driverStats = QStringLiteral(
        "CREATE VIEW driverstats AS"
        " SELECT RACR.driver, TRACKLIST.trackname, iif(RACR.multiplayer=1,'MP','SP') AS \"Racetype\","
        " RACR.besttime, RACR.car, RACR.date, RACR.shard"
        " FROM RACR INNER JOIN TRACKLIST ON TRACKLIST.trackid=RACR.trackid"
        " ORDER BY RACR.driver, TRACKLIST.trackname, RACR.multiplayer, racr_number(RACR.besttime)");
    TempHome home;
    useEngine(home);
    {
        Connection earlier(home.file("connection.dsn"), home.file("RACR.db"));
        earlier.open();
        insertResults(earlier, {"('sp', 'Audi R8', '2011-06-01  12:00:00', 10, 2, '112.215', 'APEX')",
                                "('other', 'BMW M3', '2011-06-02  09:30:00', 10, 0, '86.372', 'APEX')"});
        QSqlQuery query(earlier.database());
        QStringList statements{"DROP VIEW weeklybest", weeklyBest};
        if (postgres)
            statements << "DROP VIEW driverstats" << driverStats;
        for (const QString& sql : statements)
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    EXPECT_EQ(rows(connection, "select Racetype, besttime, driver from weeklybest"), QStringList{"SP|86.372|other"});
    EXPECT_EQ(rows(connection, "select Racetype, besttime from driverstats"), (QStringList{"SP|86.372", "SP|112.215"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionOn, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Postgres ? "Postgres" : "Sqlite";
                         });

TEST(Connection, SavedQueriesAnEarlierBuildWroteAreUpgradedAndAUsersOwnAreKept)
{
    const QString mine = QStringLiteral("CREATE VIEW weeklybest AS SELECT driver, besttime FROM RACR WHERE shard='APEX'");
    for (const bool usersOwn : {false, true}) {
        TempHome home;
        {
            Connection earlier(home.file("connection.dsn"), home.file("RACR.db"));
            earlier.open();
            insertResults(earlier, {"('slow', 'Audi R8', '2011-06-01  12:00:00', 10, 1, '112.215', 'APEX')",
                                    "('fast', 'BMW M3', '2011-06-02  09:30:00', 10, 1, '86.372', 'APEX')"});
            QSqlQuery query(earlier.database());
            for (const QString& sql : {QStringLiteral("DROP VIEW weeklybest"), QStringLiteral("DROP VIEW driverstats"),
                                       usersOwn ? mine : firstWeeklyBest, firstDriverStats})
                ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
        connection.open();
        if (usersOwn)
            EXPECT_EQ(rows(connection, "select sql from sqlite_master where name = 'weeklybest'"), QStringList{mine});
        else
            EXPECT_EQ(rows(connection, "select besttime, driver, week from weeklybest"), QStringList{"86.372|fast|2011-W22"});
        EXPECT_EQ(rows(connection, "select besttime from driverstats"), (QStringList{"86.372", "112.215"}));
        EXPECT_EQ(connection.viewNames(), (QStringList{"weeklybest", "driverstats"}));
    }
}

TEST(Connection, AWriteWaitsForAnotherProgramsLock)
{
    TempHome home;
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    connection.open();
    std::promise<void> locked;
    std::thread otherProgram([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lock holder");
            db.setDatabaseName(home.file("RACR.db"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec("BEGIN IMMEDIATE"));
            locked.set_value();
            // Longer than the engine driver's own wait of 5 s, well within the program's.
            QThread::msleep(6500);
            EXPECT_TRUE(query.exec("COMMIT"));
        }
        QSqlDatabase::removeDatabase("lock holder");
    });
    locked.get_future().wait();
    try {
        racr::WriteTransaction transaction(connection.database(), "Saving a result");
        insertResults(connection, {"('kestrel', 'Audi R8', '2011-06-01  12:00:00', 10, 1, '95.230', 'APEX')"});
        transaction.commit();
    } catch (const racr::Error& error) {
        ADD_FAILURE() << error.message().toStdString();
    }
    otherProgram.join();
    EXPECT_EQ(countRows(connection, "select count(*) from RACR"), 1);
}

TEST(Connection, UnwritableFolderFailsWithTheEnginesTextAndLeavesNoFile)
{
    TempHome home;
    const QString missingFolder = home.file("no/such/folder/RACR.db");
    Connection connection(home.file("connection.dsn"), missingFolder);
    try {
        connection.open();
        FAIL() << "open succeeded";
    } catch (const racr::EngineError& error) {
        EXPECT_TRUE(error.message().contains(missingFolder)) << error.message().toStdString();
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(QFile::exists(missingFolder));
}

TEST(Connection, DataSourceNamingADriverConnectsThroughOdbc)
{
    TempHome home;
    {
        // Prepare a file the way the embedded engine makes it, then reach it through ODBC.
        Connection prepare(home.file("none.dsn"), home.file("prepared.db"));
        prepare.open();
    }
    home.write("connection.dsn", odbcDsn(home.file("prepared.db")).toUtf8());
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    QSignalSpy connected(&connection, &Connection::connected);
    connection.open();
    EXPECT_EQ(connection.engine(), Engine::Odbc);
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(connection.tableNames(), (QStringList{"DRIVERS", "RACR", "TRACKLIST"}));
    EXPECT_TRUE(connection.viewNames().contains("weeklybest"));
    EXPECT_EQ(connection.fieldNames("TRACKLIST"), (QStringList{"trackid", "trackname"}));
    EXPECT_EQ(countRows(connection, "select count(*) from TRACKLIST"), 90);
    EXPECT_FALSE(QFile::exists(home.file("RACR.db")));   // the embedded file is not made
}

TEST(Connection, UnknownOdbcDriverIsAProviderError)
{
    TempHome home;
    home.write("connection.dsn", "[ODBC]\nDRIVER=No Such Driver\nDBQ=x\n");
    Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
    EXPECT_THROW(connection.open(), racr::EngineError);
    EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, OverlongDataSourceValuesAreRefusedBeforeConnecting)
{
    // unixODBC would overflow its buffer on the first and end the program.
    TempHome home;
    const QStringList dataSources = {"[ODBC]\nDRIVER=" + QString(1001, 'x') + "\n",
                                     "[ODBC]\nDRIVER=SQLite3\nDatabase=" + QString(1001, 'y') + "\n"};
    const QStringList keys = {"DRIVER", "Database"};
    for (int i = 0; i < dataSources.size(); ++i) {
        home.write("connection.dsn", dataSources[i].toUtf8());
        Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
        try {
            connection.open();
            ADD_FAILURE() << "open succeeded";
        } catch (const racr::EngineError& error) {
            EXPECT_EQ(error.message(), "The value of " + keys[i] + " in " + home.file("connection.dsn")
                                           + " is too long: the ODBC driver manager takes at most 1000 bytes."
                                             " Shorten it, then start again.");
        }
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(Connection, FifoNamedLikeTheDataSourceFileIsAnErrorNotAHang)
{
    TempHome home;
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("connection.dsn")).constData(), 0600), 0);
    QProcess racr;
    racr.start(RACR_PATH, {"--home", home.path(), "query", "select count(*) from TRACKLIST"});
    const ProcessRun run = finish(racr, 20'000);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("connection.dsn is not a regular file, so the data source cannot be read from it."))
        << run.err.toStdString();
    EXPECT_EQ(run.out, "");
}

TEST(PostgresConnection, AUriGivesEveryPartAndAMistakeInItIsNamed)
{
    // A password holding "@" and a database name holding a blank are written percent-encoded.
    const pg::Target club = pg::parseUri(
        "postgresql://ann:s%40cret@db.club.example:5433/race%20results?sslmode=require&connect_timeout=5");
    EXPECT_EQ(club.user, "ann");
    EXPECT_EQ(club.password, "s@cret");
    EXPECT_EQ(club.host, "db.club.example");
    EXPECT_EQ(club.port, 5433);
    EXPECT_EQ(club.database, "race results");
    EXPECT_EQ(club.options, (QList<QPair<QString, QString>>{{"sslmode", "require"}, {"connect_timeout", "5"}}));
    EXPECT_EQ(pg::displayName(club), "ann@db.club.example:5433/race results");   // never the password

    // The socket folder as host, in the query or percent-encoded; left-out parts are libpq's.
    const pg::Target local = pg::parseUri("postgres:///club?host=/run/postgresql");
    EXPECT_EQ(local.host, "/run/postgresql");
    EXPECT_EQ(local.database, "club");
    EXPECT_EQ(local.port, -1);
    EXPECT_TRUE(local.user.isEmpty());
    EXPECT_EQ(pg::parseUri("postgresql://%2Frun%2Fpostgresql/club").host, "/run/postgresql");

    const auto mistake = [](const QString& uri) {
        try {
            pg::parseUri(uri);
        } catch (const racr::EngineError& error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_TRUE(mistake("club.example/results").contains("it must begin with postgresql://"));
    EXPECT_TRUE(mistake("postgresql://host:54x2/results").contains("the port \"54x2\" is not a number"));
}

TEST(PostgresConnection, NoMessageAboutAUriShowsItsPassword)
{
    const auto message = [](const QString& uri) {
        try {
            pg::parseUri(uri);
        } catch (const racr::EngineError& error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    };
    const QStringList mistakes = {
        "postgresql://racr:Secret99@127.0.0.1:99999/racing",          // port out of range
        "postgresql://racr:Secret99@127.0.0.1:abc/racing",            // port not a number
        "mysql://racr:Secret99@127.0.0.1/racing",                     // another scheme
        "racr:Secret99@127.0.0.1/racing",                             // no scheme at all
        "postgresql://racr:Sec/ret99@127.0.0.1/racing",               // a raw '/' cuts it in two
        "postgresql://racr:Secret99@127.0.0.1/racing?port=abc",       // port in the query
        "postgresql://racr:Secret99@127.0.0.1/racing?Bad-Key=1",      // not a parameter
        "postgresql://racr:Secret99@127.0.0.1/racing?sslmode=a;b",    // a ';' in a value
        "postgresql://racr@127.0.0.1/racing?password=Secret99&port=0",
        "postgresql://racr@127.0.0.1/racing?password=Sec;ret99",
    };
    for (const QString& uri : mistakes) {
        const QString text = message(uri);
        EXPECT_TRUE(text.startsWith("The database setting \"")) << text.toStdString();
        EXPECT_FALSE(text.contains("Secret99") || text.contains("ret99") || text.contains("Sec/"))
            << text.toStdString();
    }
    // What is not secret is still named, so the user sees what to correct.
    EXPECT_TRUE(message(mistakes[0]).contains("\"postgresql://racr:***@127.0.0.1:99999/racing\""));
    EXPECT_TRUE(message(mistakes[0]).contains("the port \"99999\" is not a number"));

    // As the user meets it: the command line's message, for a bad URI and for a server not reached.
    for (const QString& uri : {QStringLiteral("postgresql://racr:Secret99@127.0.0.1:abc/racing"),
                               QStringLiteral("postgresql://racr:Secret99@127.0.0.1:1/racing")}) {
        TempHome home;
        QProcess racr;
        racr.start(RACR_PATH, {"--home", home.path(), "--database", uri, "query", "select 1"});
        const ProcessRun run = finish(racr, 20'000);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("127.0.0.1")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Secret99")) << run.err.toStdString();
    }
}

TEST(PostgresConnection, TheServersNoticesStayOffStandardError)
{
    TempHome home;
    QProcess racr;
    racr.start(RACR_PATH, {"--home", home.path(), "--database", pgtest::newDatabase(), "query",
                           "drop table if exists nothere"});
    const ProcessRun run = finish(racr, 20'000);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Operation affected 0 row(s)\n");
    EXPECT_EQ(run.err, "");
}

TEST(PostgresConnection, AFailureSaysWhetherTheServerTheDatabaseOrTheLoginFailed)
{
    const QString uri = pgtest::newDatabase();
    const auto openWith = [](const QString& database) {
        TempHome home;
        home.write("racr.ini", QStringLiteral("[settings]\ndatabase=%1\n").arg(database).toUtf8());
        Connection connection(home.file("connection.dsn"), home.file("RACR.db"));
        try {
            connection.open();
        } catch (const racr::EngineError& error) {
            return error.message();
        }
        EXPECT_EQ(connection.engine(), Engine::Postgres);
        EXPECT_TRUE(connection.serverName().startsWith("PostgreSQL racr@/")) << connection.serverName().toStdString();
        EXPECT_FALSE(QFile::exists(home.file("RACR.db")));   // the program folder's database is left alone
        return QStringLiteral("(open)");
    };
    EXPECT_EQ(openWith(uri), "(open)");

    const QString noServer = openWith("postgresql://racr@127.0.0.1:1/club");
    EXPECT_TRUE(noServer.startsWith("Cannot reach the PostgreSQL server for racr@127.0.0.1:1/club: "))
        << noServer.toStdString();
    EXPECT_TRUE(noServer.endsWith("Check the host and port, and that the server is running."));

    const QString database = uri.section('/', 0, -2) + "/nosuchdb";
    const QString noDatabase = openWith(database);
    EXPECT_TRUE(noDatabase.startsWith("The PostgreSQL server has no database ")) << noDatabase.toStdString();
    EXPECT_TRUE(noDatabase.contains("database \"nosuchdb\" does not exist"));

    const QString stranger = openWith(QString(uri).replace("//racr@", "//stranger@"));
    EXPECT_TRUE(stranger.startsWith("PostgreSQL refused the login to stranger@")) << stranger.toStdString();
    EXPECT_TRUE(stranger.endsWith("Check the user name, and give the password in ~/.pgpass or PGPASSWORD."));
}

// A club database made before the indexes that serve the first statement's order gets them at a
// start whose role may make them; a member whose role may not still starts, without them.
TEST(PostgresConnection, AnOlderDatabaseGetsTheOrderIndexesWhereTheRoleMayMakeThem)
{
    const QString uri = pgtest::newDatabase();
    const QString member = QStringLiteral("member_") + QUuid::createUuid().toString(QUuid::Id128);
    const auto folderFor = [](TempHome& home, const QString& database) {
        home.write("racr.ini", QStringLiteral("[settings]\ndatabase=%1\n").arg(database).toUtf8());
        return std::make_unique<Connection>(home.file("connection.dsn"), home.file("RACR.db"));
    };
    const QString indexes = "select count(*) from pg_indexes where indexname in ('racr_track_order', 'tracklist_trackname')";
    TempHome ownerHome;
    TempHome memberHome;
    {
        auto earlier = folderFor(ownerHome, uri);
        earlier->open();
        EXPECT_EQ(countRows(*earlier, indexes), 2);   // a new database has them
        QSqlQuery query(earlier->database());
        for (const QString& sql : QStringList{"DROP INDEX racr_track_order", "DROP INDEX tracklist_trackname",
                                   "CREATE ROLE " + member + " LOGIN",
                                   "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + member})
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    auto asMember = folderFor(memberHome, QString(uri).replace("//racr@", "//" + member + "@"));
    asMember->open();
    EXPECT_EQ(countRows(*asMember, indexes), 0);
    EXPECT_EQ(countRows(*asMember, "select count(*) from TRACKLIST"), 90);

    auto asOwner = folderFor(ownerHome, uri);
    asOwner->open();
    EXPECT_EQ(countRows(*asOwner, indexes), 2);
}
