// The program started as from a shell: what it says when it cannot start as asked, and what it
// leaves visible to other users of the machine.

#include "support/temphome.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Ended {
    bool normally = false;
    int status = -1;
    QString errors;
};

// A server on 127.0.0.1 that takes connections and never answers them.
class SilentServer {
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        for (const int taken : m_taken)
            ::close(taken);
        ::close(m_socket);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }

    bool waitForConnection(int milliseconds)
    {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, milliseconds) != 1)
            return false;
        const int taken = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (taken >= 0)
            m_taken.push_back(taken);
        return taken >= 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<int> m_taken;
};

Ended run(QProcess& racr)
{
    Ended ended;
    if (!racr.waitForFinished(60'000))
        return ended;
    ended.normally = racr.exitStatus() == QProcess::NormalExit;
    ended.status = racr.exitCode();
    ended.errors = QString::fromUtf8(racr.readAllStandardError());
    return ended;
}

// Before, Qt's plugin message and an abort (status 134).
TEST(Startup, WithoutADisplayTheWindowsSayWhatIsMissingAndWhatWorksWithoutOne)
{
    TempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    QProcess racr;
    racr.setProcessEnvironment(environment);
    racr.start(QStringLiteral(RACR_PATH), {QStringLiteral("--home"), home.path()});
    const Ended ended = run(racr);
    EXPECT_TRUE(ended.normally) << ended.errors.toStdString();
    EXPECT_EQ(ended.status, 2);
    const QStringList lines = ended.errors.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << ended.errors.toStdString();
    EXPECT_TRUE(lines.first().contains(QLatin1String("no display"))) << ended.errors.toStdString();
    for (const char* command : {"racr query", "racr import", "racr publish"})
        EXPECT_TRUE(lines.first().contains(QLatin1String(command))) << command;
}

// A server that takes the connection and never answers keeps the program waiting for it, long
// enough to read its command line as `ps` does. Both spellings of the option, and a password with
// a raw '@', whose tail the connection's message once showed as part of the host.
TEST(Startup, ThePasswordOfDatabaseLeavesTheProcessListAndEveryMessage)
{
    TempHome home;
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    const QString uri = QStringLiteral("postgresql://racr:Sek@r3tPW@127.0.0.1:%1/racing?connect_timeout=2").arg(silent.port());
    const QList<QStringList> spellings = {
        {QStringLiteral("--database"), uri, QStringLiteral("query"), QStringLiteral("select 1")},
        {QStringLiteral("query"), QStringLiteral("--database=") + uri, QStringLiteral("select 1")},
    };
    for (const QStringList& arguments : spellings) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess racr;
        racr.start(QStringLiteral(RACR_PATH), QStringList{QStringLiteral("--home"), home.path()} + arguments);
        ASSERT_TRUE(silent.waitForConnection(30'000));   // the program is past its options
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(racr.processId()));
        ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
        const QByteArray shown = commandLine.readAll();
        EXPECT_FALSE(shown.contains("Sek")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("r3tPW")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("racr:")) << shown.toStdString();   // the rest stays readable
        const Ended ended = run(racr);
        EXPECT_EQ(ended.status, 1);
        EXPECT_FALSE(ended.errors.contains(QLatin1String("Sek"))) << ended.errors.toStdString();
        EXPECT_FALSE(ended.errors.contains(QLatin1String("r3tPW"))) << ended.errors.toStdString();
        EXPECT_TRUE(ended.errors.contains(QStringLiteral("racr@127.0.0.1:%1/racing").arg(silent.port())))
            << ended.errors.toStdString();
    }
}

// A RACR.db of an older program: results without an id, no TRACKLIST.
TEST(Startup, AStatementFailingOnAnOlderLayoutSaysHowToBringTheResultsIn)
{
    TempHome home;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(home.file(QStringLiteral("RACR.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE RACR (driver TEXT, car TEXT, date TEXT, trackid INTEGER,"
                                              " multiplayer INTEGER, besttime TEXT, shard TEXT)")));
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE DRIVERS (drivername TEXT)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    const auto query = [&](const QString& sql) {
        QProcess racr;
        racr.start(QStringLiteral(RACR_PATH), {QStringLiteral("--home"), home.path(), QStringLiteral("query"), sql});
        return run(racr);
    };
    for (const QString& sql : {QStringLiteral("select id from RACR"), QStringLiteral("select trackname from TRACKLIST")}) {
        SCOPED_TRACE(sql.toStdString());
        const Ended failed = query(sql);
        EXPECT_EQ(failed.status, 1);
        EXPECT_TRUE(failed.errors.contains(QLatin1String("no such"))) << failed.errors.toStdString();   // the engine's words
        EXPECT_TRUE(failed.errors.contains(QLatin1String("older or foreign layout"))) << failed.errors.toStdString();
        EXPECT_TRUE(failed.errors.contains(QLatin1String("the column RACR.id, the table TRACKLIST")))
            << failed.errors.toStdString();
        EXPECT_TRUE(failed.errors.contains(QLatin1String("racr merge RACR-old.db"))) << failed.errors.toStdString();
    }
    // What the file does hold stays readable as before.
    const Ended counted = query(QStringLiteral("select count(*) from RACR"));
    EXPECT_EQ(counted.status, 0) << counted.errors.toStdString();

    // On the program's own layout a mistake in a statement gets the engine's words alone.
    TempHome own;
    QProcess racr;
    racr.start(QStringLiteral(RACR_PATH), {QStringLiteral("--home"), own.path(), QStringLiteral("query"),
                                           QStringLiteral("select nosuch from RACR")});
    const Ended typo = run(racr);
    EXPECT_TRUE(typo.errors.contains(QLatin1String("no such column: nosuch"))) << typo.errors.toStdString();
    EXPECT_FALSE(typo.errors.contains(QLatin1String("layout"))) << typo.errors.toStdString();
}

} // namespace
