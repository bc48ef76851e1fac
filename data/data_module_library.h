#pragma once

#include <QObject>

namespace vorna {

class TDatabase;
class TsiLangDispatcher;
class TcxLocalizer;

// The library's one data module: the database `Data_Base` every query of
// the library names, the language dispatcher the translatable windows follow
// and the translator of the grid controls' built-in texts.
class TDataModule_Library : public QObject {
public:
    // Runs the creation handler: builds the database component with its
    // built-in parameter list and loads the control translations found next
    // to the host program.
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    TDatabase* Database1 = nullptr;
    TsiLangDispatcher* siLangDispatcher_Main = nullptr;
    TcxLocalizer* cxLocalizer = nullptr;

    // Sets the session's company (the statement the after-connect handler
    // also runs).
    void SetEmpresa(double codigo_empresa);

    // The parameter list a connection opened before the first handoff uses.
    static QStringList BuiltInParams();
    // Loads "traducaodevexpress.ini" from `folder` into the localizer when it
    // is there (selecting its second language); false when there is none.
    bool LoadTranslations(const QString& folder);

private:
    void DataModuleCreate();
    void Database1AfterConnect(TDatabase& db);
};

// The shared instance, from load time to LibExit.
extern TDataModule_Library* DataModule_Library;

} // namespace vorna
