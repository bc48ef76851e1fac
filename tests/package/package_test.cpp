// The Debian package of this tree (made by the package.deb step before these
// tests), unpacked into a temporary root and used from there as someone who
// installed it would: the demo host runs on its own, without the build tree,
// and a host's own build finds the headers and the module with find_package.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Runs `program` in `cwd` with exactly `env`; a program that cannot start
// or hangs fails the test.
Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& cwd) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not start: " << p.errorString().toStdString();
        return {};
    }
    if (!p.waitForFinished(240000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        p.kill();
        p.waitForFinished();
    }
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return {code, QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The one .deb the package step left.
QString packageFile() {
    const QStringList debs = QDir(QStringLiteral(VORNA_PACKAGE_DIR)).entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (debs.size() != 1)
        return QString();
    return QDir(QStringLiteral(VORNA_PACKAGE_DIR)).filePath(debs.first());
}

// An installed path: the package prefix (/usr) without its leading slash,
// then a folder of the install layout.
QString installed(const char* dir, const QString& name = QString()) {
    QString path = QStringLiteral(VORNA_PACKAGE_PREFIX).mid(1) + QLatin1Char('/') + QLatin1String(dir);
    if (!name.isEmpty())
        path += QLatin1Char('/') + name;
    return path;
}

// The libraries of the private folder (the module, the platform, the demo
// database's extensions), as the build names them.
QStringList installedLibraries() {
    return QStringLiteral(VORNA_INSTALLED_LIBRARIES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// In the sanitizer build the package's libraries are instrumented, and a
// program that is not (the system's sqlite3 shell, a host built on its own)
// loads them only with the sanitizer's runtime ahead of every other library:
// it is preloaded. False when that is needed and this compiler's runtime
// cannot be preloaded; the caller then skips and says why.
bool withSanitizerRuntime(QProcessEnvironment& env) {
    if (!VORNA_SANITIZED)
        return true;
    const QString runtime = QStringLiteral(VORNA_SANITIZER_PRELOAD);
    if (runtime.isEmpty())
        return false;
    env.insert(QStringLiteral("LD_PRELOAD"), runtime);
    return true;
}

constexpr const char* kNoSanitizerPreload =
    "this compiler's sanitizer runtime cannot be preloaded into a program built without it; "
    "the normal build runs this test";

class PackageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid() && root.isValid() && elsewhere.isValid());
        deb = packageFile();
        ASSERT_FALSE(deb.isEmpty()) << "no single .deb in " VORNA_PACKAGE_DIR
                                       " (ctest runs the package.deb step before these tests)";
    }

    // Runs a tool of the system with the test's own environment.
    Outcome tool(const QString& program, const QStringList& args) {
        return run(program, args, QProcessEnvironment::systemEnvironment(), work.path());
    }

    // The package's files under `root`.
    void unpack() {
        const Outcome r = tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root.path()});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    QString inRoot(const QString& relative) const { return root.filePath(relative); }

    // What a user's shell would give a program: no library path, no build
    // tree anywhere, no display.
    QProcessEnvironment cleanEnvironment() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), work.path());
        env.insert(QStringLiteral("TMPDIR"), work.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("VORNA_ROLE_PASSWORD"), QStringLiteral("PKGROLE0123456789ABCDEFGHIJKL"));
        env.insert(QStringLiteral("VORNA_CONFIG"), work.filePath(QStringLiteral("vorna.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The sanitizer build's settings (its suppressions among them) are
        // the run's, not the user's: they hold for every program.
        if (VORNA_SANITIZED) {
            const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
            for (const QString& name :
                 {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")})
                if (outer.contains(name))
                    env.insert(name, outer.value(name));
        }
        return env;
    }

    QString deb;
    QTemporaryDir work;       // databases, settings, outputs
    QTemporaryDir root;       // where the package is unpacked
    QTemporaryDir elsewhere;  // an unrelated working folder
};

} // namespace

// The product is in the package, each piece in its place; tests, benchmarks
// and helper modules of the tests are not.
TEST_F(PackageTest, HoldsTheProductAndNothingElse) {
    const Outcome list = tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    QStringList paths;
    for (const QString& line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths << line.section(QLatin1Char(' '), -1).remove(QRegularExpression(QStringLiteral("^\\./")));

    QStringList wanted = {
        installed(VORNA_INSTALL_BINDIR, QStringLiteral("vorna-host")),
        installed(VORNA_INSTALL_MODULEDIR, QStringLiteral("V82559_IZ2087.so")),
        installed(VORNA_INSTALL_MODULEDIR, QStringLiteral("libvorna_platform.so")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("library/public/v82559_iz2087.h")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("library/public/espelho_nota_saida.h")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("platform/core/platform_export.h")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("platform/db/query.h")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("platform/textprint/rdprint.h")),
        installed(VORNA_INSTALL_INCLUDEDIR, QStringLiteral("platform/app/print_dialog.h")),
        installed(VORNA_INSTALL_CMAKEDIR, QStringLiteral("vorna_iz2087-config.cmake")),
        installed(VORNA_INSTALL_CMAKEDIR, QStringLiteral("vorna_iz2087-config-version.cmake")),
        installed(VORNA_INSTALL_SQLDIR, QStringLiteral("vorna.sql")),
        installed(VORNA_INSTALL_SQLDIR, QStringLiteral("vorna_fis.sql")),
        installed(VORNA_INSTALL_SQLDIR, QStringLiteral("invoice_queries.sql")),
    };
    for (const QString& library : installedLibraries())
        wanted << installed(VORNA_INSTALL_MODULEDIR, library);
    for (const QString& path : wanted)
        EXPECT_TRUE(paths.contains(path)) << path.toStdString() << " is missing from\n" << list.out.toStdString();

    const struct {
        const char* pattern;
        const char* what;
    } unwanted[] = {
        {"_tests$", "a test program"},
        {"bench", "a benchmark"},
        {"failing_module", "the tests' failing module"},
        {"(^|/)tests?/", "a test folder"},
        {"\\.(cpp|o|a)$", "sources or objects"},
        {"/drivers/", "the platform's driver internals"},
        {"build/", "something of the build tree"},
    };
    for (const auto& u : unwanted) {
        const QRegularExpression re(QString::fromUtf8(u.pattern));
        for (const QString& path : paths)
            EXPECT_FALSE(re.match(path).hasMatch()) << u.what << ": " << path.toStdString();
    }
}

// The control fields a package manager needs; the library dependencies come
// from the binaries themselves.
TEST_F(PackageTest, ControlFieldsNameTheDependencies) {
    const Outcome arch = tool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    const struct {
        const char* field;
        QStringList contains;
    } cases[] = {
        {"Package", {QStringLiteral("vorna-iz2087")}},
        {"Version", {QStringLiteral("0.")}},
        {"Architecture", {arch.out.trimmed()}},
        {"Maintainer", {QStringLiteral("@")}},
        {"Section", {QStringLiteral("misc")}},
        {"Description", {QStringLiteral("V82559_IZ2087"), QStringLiteral("of the Vorna ERP plug-in V82559_IZ2087, the platform")}},
        {"Depends",
         {QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6printsupport6"), QStringLiteral("libsqlite3-0"),
          QStringLiteral("libxlsxwriter"), QStringLiteral("libpugixml"), QStringLiteral("libc6"),
          QStringLiteral("fonts-liberation"), QStringLiteral("fonts-dejavu-core")}},
    };
    for (const auto& c : cases) {
        const Outcome r = tool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromUtf8(c.field)});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        for (const QString& part : c.contains) {
            EXPECT_FALSE(part.isEmpty());
            EXPECT_TRUE(r.out.contains(part)) << c.field << ": '" << r.out.trimmed().toStdString()
                                              << "' lacks " << part.toStdString();
        }
    }
}

// Every binary finds its neighbours relative to itself, never through the
// build tree, so the unpacked tree works wherever it lies.
TEST_F(PackageTest, BinariesFindTheirNeighboursRelativeToThemselves) {
    ASSERT_NO_FATAL_FAILURE(unpack());
    QStringList binaries = {inRoot(installed(VORNA_INSTALL_BINDIR, QStringLiteral("vorna-host")))};
    for (const QString& library : installedLibraries())
        binaries << inRoot(installed(VORNA_INSTALL_MODULEDIR, library));
    for (const QString& binary : binaries) {
        const Outcome r = tool(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\((?:RUNPATH|RPATH)\\)[^\\[]*\\[([^\\]]*)\\]")).match(r.out);
        ASSERT_TRUE(m.hasMatch()) << binary.toStdString() << " has no run path:\n" << r.out.toStdString();
        for (const QString& entry : m.captured(1).split(QLatin1Char(':')))
            EXPECT_TRUE(entry.startsWith(QLatin1String("$ORIGIN"))) << binary.toStdString() << ": " << entry.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String(VORNA_BUILD_DIR))) << binary.toStdString();
    }
}

// The demo from the unpacked tree, in a clean environment and an unrelated
// folder: the database is made, the library attaches and prints the same
// invoice mirror as the build tree's program.
TEST_F(PackageTest, DemoRunsFromTheUnpackedRoot) {
    ASSERT_NO_FATAL_FAILURE(unpack());
    const QString host = inRoot(installed(VORNA_INSTALL_BINDIR, QStringLiteral("vorna-host")));
    const QString module = QDir::cleanPath(inRoot(installed(VORNA_INSTALL_MODULEDIR, QStringLiteral("V82559_IZ2087.so"))));
    const QString db = work.filePath(QStringLiteral("db"));
    const QProcessEnvironment env = cleanEnvironment();
    const QString invoices = QStringLiteral("1001,1002,1003");

    const Outcome init = run(host, {QStringLiteral("init"), QStringLiteral("--db"), db}, env, elsewhere.path());
    ASSERT_EQ(init.code, 0) << init.out.toStdString() << init.err.toStdString();
    EXPECT_TRUE(QFileInfo(db).isDir());

    const Outcome attach = run(host, {QStringLiteral("attach"), QStringLiteral("--db"), db}, env, elsewhere.path());
    ASSERT_EQ(attach.code, 0) << attach.out.toStdString() << attach.err.toStdString();
    const struct {
        QString line;
    } steps[] = {
        {QStringLiteral("loaded ") + module},
        {QStringLiteral("LibExit released the library")},
        {QStringLiteral("handoff rows left: 0")},
    };
    for (const auto& s : steps)
        EXPECT_TRUE(attach.out.contains(s.line)) << s.line.toStdString() << " not in\n" << attach.out.toStdString();

    const QString packaged = work.filePath(QStringLiteral("packaged.txt"));
    const Outcome mirror = run(host,
                           {QStringLiteral("mirror"), QStringLiteral("quemora"), QStringLiteral("--invoices"), invoices,
                            QStringLiteral("--text"), packaged, QStringLiteral("--db"), db},
                           env, elsewhere.path());
    ASSERT_EQ(mirror.code, 0) << mirror.out.toStdString() << mirror.err.toStdString();

    // The build tree's program on the same database, for the reference.
    const QString reference = work.filePath(QStringLiteral("reference.txt"));
    const Outcome built = run(QStringLiteral(VORNA_HOST_PROGRAM),
                          {QStringLiteral("mirror"), QStringLiteral("quemora"), QStringLiteral("--invoices"), invoices,
                           QStringLiteral("--text"), reference, QStringLiteral("--db"), db},
                          env, elsewhere.path());
    ASSERT_EQ(built.code, 0) << built.err.toStdString();
    const QString text = fileText(packaged);
    EXPECT_TRUE(text.contains(QStringLiteral("001001")) && text.contains(QStringLiteral("001003"))) << text.toStdString();
    EXPECT_EQ(text, fileText(reference));

    // Nothing was left in the folder the programs ran in.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// The demo's server routines as an SQLite extension load from the unpacked
// tree into a program of the system (the sqlite3 shell), as an ODBC source's
// LoadExt loads them, and bring what the demo's statements need.
TEST_F(PackageTest, TheDemoRoutinesLoadFromTheUnpackedRoot) {
    if (QStringLiteral(VORNA_DEMO_EXTENSION).isEmpty())
        GTEST_SKIP() << "the build has no demo routines extension";
    const QProcessEnvironment env = cleanEnvironment();
    QProcessEnvironment shell = env;
    if (!withSanitizerRuntime(shell))
        GTEST_SKIP() << kNoSanitizerPreload;
    ASSERT_NO_FATAL_FAILURE(unpack());
    const QString db = work.filePath(QStringLiteral("db"));
    const Outcome init = run(inRoot(installed(VORNA_INSTALL_BINDIR, QStringLiteral("vorna-host"))),
                             {QStringLiteral("init"), QStringLiteral("--db"), db}, env, elsewhere.path());
    ASSERT_EQ(init.code, 0) << init.err.toStdString();
    const QString extension =
        QDir::cleanPath(inRoot(installed(VORNA_INSTALL_MODULEDIR, QStringLiteral(VORNA_DEMO_EXTENSION))));
    const struct {
        const char* sql;
        const char* result;
    } cases[] = {
        {"select nvl(null, 'nulo') from dual;", "nulo"},
        {"select razao_social from vorna_fis.empresa where codigo_empresa = 1;", "Frigorífico Serra Azul Ltda"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(QStringLiteral("sqlite3"),
                              {QDir(db).filePath(QStringLiteral("VORNA.db")), QStringLiteral(".load ") + extension,
                               QString::fromUtf8(c.sql)},
                              shell, elsewhere.path());
        EXPECT_EQ(r.code, 0) << c.sql << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QString::fromUtf8(c.result)) << c.sql << ": " << r.err.toStdString();
    }
}

// A module beside the program wins over the installed one, as in the build
// tree; without either the error names the place beside the program.
TEST_F(PackageTest, TheModuleBesideTheProgramComesFirst) {
    ASSERT_NO_FATAL_FAILURE(unpack());
    const QString bin = QDir::cleanPath(inRoot(installed(VORNA_INSTALL_BINDIR)));
    const QString module = QDir::cleanPath(inRoot(installed(VORNA_INSTALL_MODULEDIR, QStringLiteral("V82559_IZ2087.so"))));
    const QString beside = bin + QStringLiteral("/V82559_IZ2087.so");
    const QString db = work.filePath(QStringLiteral("db"));
    const QStringList attach = {QStringLiteral("attach"), QStringLiteral("--db"), db};
    const struct {
        const char* setup;  // what is done to the tree first
        int code;
        QString said;
    } cases[] = {
        {"copy the module beside the program", 0, QStringLiteral("loaded ") + beside},
        {"remove both", 1, beside + QStringLiteral(" does not exist")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        if (c.code == 0) {
            ASSERT_TRUE(QFile::copy(module, beside));
        } else {
            ASSERT_TRUE(QFile::remove(beside) && QFile::remove(module));
        }
        const Outcome r = run(bin + QStringLiteral("/vorna-host"), attach, cleanEnvironment(), elsewhere.path());
        EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.said)) << c.said.toStdString() << " not in\n"
                                                      << (r.out + r.err).toStdString();
    }
}

// A host's own build against the unpacked tree: find_package gives the
// headers, the platform library and the module's path; the program it makes
// links the platform, loads the module and finds the host functions.
TEST_F(PackageTest, AHostBuildFindsTheHeadersAndTheModule) {
    // The host is built as its developer would, without the sanitizer.
    QProcessEnvironment clean = cleanEnvironment();
    if (!withSanitizerRuntime(clean))
        GTEST_SKIP() << kNoSanitizerPreload;
    ASSERT_NO_FATAL_FAILURE(unpack());
    const QString source = work.filePath(QStringLiteral("consumer"));
    ASSERT_TRUE(QDir().mkpath(source));
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"CMakeLists.txt",
         "cmake_minimum_required(VERSION 3.25)\n"
         "project(consumer LANGUAGES CXX)\n"
         "find_package(vorna_iz2087 0.1 CONFIG REQUIRED)\n"
         "add_executable(consumer main.cpp)\n"
         "target_link_libraries(consumer PRIVATE vorna_iz2087::platform ${CMAKE_DL_LIBS})\n"
         "target_compile_definitions(consumer PRIVATE\n"
         "  MODULE_PATH=\"$<TARGET_FILE:vorna_iz2087::V82559_IZ2087>\" MODULE_VARIABLE=\"${VORNA_IZ2087_MODULE}\"\n"
         "  HOST_PATH=\"${VORNA_IZ2087_HOST}\")\n"},
        {"main.cpp",
         "#include \"library/public/espelho_nota_saida.h\"\n"
         "#include \"library/public/v82559_iz2087.h\"\n"
         "#include \"platform/app/print_dialog.h\"\n"
         "#include \"platform/app/program_folder.h\"\n"
         "#include \"platform/db/query.h\"\n"
         "#include \"platform/textprint/rdprint.h\"\n"
         "#include <cstdio>\n"
         "#include <cstring>\n"
         "#include <dlfcn.h>\n"
         "int main() {\n"
         "    vorna::TF_Espelho_Nota_Saida form;\n"
         "    form.SqlNotaBase = QStringLiteral(\"select 1 from dual\");\n"
         "    static_assert(sizeof(vorna::TRDprint) > 0 && sizeof(vorna::TPrintDialog) > 0);\n"
         "    if (std::strcmp(MODULE_PATH, MODULE_VARIABLE) != 0) return 3;\n"
         "    void* m = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);\n"
         "    if (!m) { std::printf(\"dlopen: %s\\n\", dlerror()); return 1; }\n"
         "    using Sync = decltype(&DBSync);\n"
         "    using Exit = decltype(&LibExit);\n"
         "    Sync sync = reinterpret_cast<Sync>(dlsym(m, \"DBSync\"));\n"
         "    Exit exit = reinterpret_cast<Exit>(dlsym(m, \"LibExit\"));\n"
         "    std::printf(\"module %s\\nhost %s\\nfolder %s\\nDBSync %s LibExit %s\\n\", MODULE_PATH, HOST_PATH,\n"
         "                qPrintable(vorna::ProgramFolder()), sync ? \"found\" : \"missing\",\n"
         "                exit ? \"found\" : \"missing\");\n"
         "    try {\n"
         "        if (exit) exit();\n"
         "    } catch (...) {\n"
         "        std::printf(\"LibExit raised an error\\n\");\n"
         "    }\n"
         "    dlclose(m);\n"
         "    return sync && exit ? 0 : 2;\n"
         "}\n"},
    };
    for (const auto& f : files) {
        QFile out(QDir(source).filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(f.text), qint64(std::strlen(f.text)));
    }

    const QString prefix = QDir::cleanPath(inRoot(QStringLiteral(VORNA_PACKAGE_PREFIX).mid(1)));
    const QString build = work.filePath(QStringLiteral("consumer-build"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("CMAKE_PREFIX_PATH"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    const Outcome configure = run(QStringLiteral(VORNA_CMAKE),
                              {QStringLiteral("-S"), source, QStringLiteral("-B"), build, QStringLiteral("-G"),
                               QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
                               QStringLiteral("-DCMAKE_PREFIX_PATH=") + prefix},
                              env, work.path());
    ASSERT_EQ(configure.code, 0) << configure.out.toStdString() << configure.err.toStdString();
    const Outcome make = run(QStringLiteral(VORNA_CMAKE), {QStringLiteral("--build"), build}, env, work.path());
    ASSERT_EQ(make.code, 0) << make.out.toStdString() << make.err.toStdString();

    const Outcome consumer = run(QDir(build).filePath(QStringLiteral("consumer")), {}, clean, elsewhere.path());
    EXPECT_EQ(consumer.code, 0) << consumer.out.toStdString() << consumer.err.toStdString();
    const struct {
        QString line;
    } lines[] = {
        {QStringLiteral("module ") + prefix + QLatin1Char('/') + QLatin1String(VORNA_INSTALL_MODULEDIR) +
         QStringLiteral("/V82559_IZ2087.so")},
        {QStringLiteral("host ") + prefix + QLatin1Char('/') + QLatin1String(VORNA_INSTALL_BINDIR) +
         QStringLiteral("/vorna-host")},
        {QStringLiteral("folder ") + build},
        {QStringLiteral("DBSync found LibExit found")},
    };
    for (const auto& l : lines)
        EXPECT_TRUE(consumer.out.contains(l.line)) << l.line.toStdString() << " not in\n" << consumer.out.toStdString();
}
