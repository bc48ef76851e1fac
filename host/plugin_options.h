#pragma once

#include "host/plugin_session.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace vorna::host {

// The options of every command that loads the library.
void addPluginOptions(QCommandLineParser& parser);
// Reads them; false (with a message) when one is wrong.
bool pluginOptions(const QCommandLineParser& parser, PluginSession::Options& options, QTextStream& err);

} // namespace vorna::host
