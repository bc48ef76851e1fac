#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>

namespace vorna {

// Short lookups on the database `Data_Base`: each runs one statement on a
// query of its own and keeps nothing between calls, so after the handoff they
// see the host's session, company and configuration.

// The company's name in capitals (letters a to z only); "<Todas>" for a code
// of 0 or less, without asking the database; empty when there is no such
// company.
QString NomeEmpresa(double codigo);

// The current company's logo, or nothing (no row, no picture, or any error
// on the way).
std::unique_ptr<QImage> LogotipoEmpresa();

// One value of `tabela` by key: the first column of the first row of
// "SELECT campo FROM tabela WHERE chave = :1" (with "AND (condicao)" when a
// condition is given), or null. The key value travels as a bound text; the
// names and the condition are program constants, never user input.
QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& chave,
                    const QVariant& valor, const QString& condicao);

// A column of the configuration row, or null when the table has no row.
QVariant ValorConfiguracao(const QString& coluna);

// The company code of the session.
QVariant EmpresaAtual();

// The server's clock.
QDateTime DataHoraServidor();

// The company's line of business; empty when the company is not found.
QString RamoAtividadeEmpresa(double codigo);

} // namespace vorna
