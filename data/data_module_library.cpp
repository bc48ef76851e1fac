#include "data/data_module_library.h"

#include "platform/app/program_folder.h"
#include "platform/core/settings.h"
#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/lang/cx_localizer.h"
#include "platform/lang/si_lang_dispatcher.h"

#include <QRegularExpression>
#include <functional>

namespace vorna {

TDataModule_Library* DataModule_Library = nullptr;

namespace {

// Runs one statement on a query of its own, freed on every path.
void execute(const QString& sql, const std::function<void(TQuery&)>& bind = {}) {
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    if (bind)
        bind(q);
    q.ExecSQL();
}

// The session's company from the parameter list: the whole number the host
// wrote (blanks around it allowed), 1 when there is none. Anything else is
// refused rather than read as some other company: in the Brazilian format
// "1.000" would be company 1000, and "2.0" is no company code at all.
double defaultCompany(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qlonglong code = t.toLongLong(&ok);
    if (!ok || !whole.match(t).hasMatch())
        throw EDatabaseError(
            QStringLiteral("DEFAULT COMPANY must be a whole number (a company code), not '%1'").arg(text));
    return static_cast<double>(code);
}

// The statement that enables the application's role. The password goes in
// quotes, so that it is taken as it is whatever its characters (a leading
// digit, blanks, quotes, signs); a double quote would end it and is refused.
// The message never shows the password.
QString setRoleStatement(const QString& password) {
    if (password.contains(QLatin1Char('"')))
        throw EDatabaseError(QStringLiteral(
            "The database role password (setting ROLE PASSWORD) contains a double quote, "
            "which a role password cannot hold"));
    return QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY \"") + password + QLatin1Char('"');
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1 = new TDatabase(this);
    Database1->setObjectName(QStringLiteral("Database1"));
    siLangDispatcher_Main = new TsiLangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    cxLocalizer = new TcxLocalizer(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    Database1->setDatabaseName(QStringLiteral("Data_Base"));
    Database1->setDriverName(QStringLiteral("ORACLE"));
    Database1->setLoginPrompt(false);
    TStrings params;
    params.setLines(BuiltInParams());
    Database1->setParams(params);
    Database1->AfterConnect = [this](TDatabase& db) { Database1AfterConnect(db); };
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
}

QStringList TDataModule_Library::BuiltInParams() {
    return {QStringLiteral("NET PROTOCOL=TNS"),
            QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),
            QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),
            QStringLiteral("MAX ROWS=-1"),
            QStringLiteral("BATCH COUNT=200"),
            QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
            QStringLiteral("SCHEMA CACHE DIR="),
            QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"),
            QStringLiteral("LIST SYNONYMS=NONE"),
            QStringLiteral("ROWSET SIZE=20"),
            QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),
            QStringLiteral("DEFAULT COMPANY=1")};
}

bool TDataModule_Library::LoadTranslations(const QString& folder) {
    // The second language the file defines; the controls keep their own
    // texts when there is no file.
    return cxLocalizer->ActivateFromFile(folder + QStringLiteral("/traducaodevexpress.ini"), 1);
}

void TDataModule_Library::DataModuleCreate() { LoadTranslations(ProgramFolder()); }

void TDataModule_Library::Database1AfterConnect(TDatabase& db) {
    const QString password = Setting(QStringLiteral("ROLE PASSWORD"));
    if (password.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "The database role password is not configured (setting ROLE PASSWORD)"));
    execute(setRoleStatement(password));
    execute(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
    const double empresa = defaultCompany(db.Params().Values(QStringLiteral("DEFAULT COMPANY")));
    execute(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"),
            [empresa](TQuery& q) { q.ParamByName(QStringLiteral("empresa")).setAsFloat(empresa); });
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    execute(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"),
            [codigo_empresa](TQuery& q) { q.ParamByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa); });
}

} // namespace vorna
