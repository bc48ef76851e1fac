/*
 * Carries out the dialog requests with Qt widgets: message boxes, the print dialog, a save-file
 * dialog, the clipboard, and opening a file in a spreadsheet program. Each dialog is parented to
 * the active window and run modally with exec(), so a ModalScript in a test can answer it. Message
 * buttons are translated both ways through one table that pairs each of our buttons with Qt's
 * standard button.
 */
#include "platform/app/qt_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vorna {

namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonPair {
    Button ours;
    QMessageBox::StandardButton qt;
};

// Only these four buttons can appear in a message box; any other Button flag in a request adds
// nothing to the box.
constexpr ButtonPair kButtons[] = {
    {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
    {Button::Ok, QMessageBox::Ok},
    {Button::Cancel, QMessageBox::Cancel},
};

} // namespace

Button TQtDialogs::showMessage(const MessageRequest& request)
{
    const Buttons offered = OfferedButtons(request);
    QMessageBox box(iconOf(request.kind), request.caption, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const ButtonPair& b : kButtons) {
        if (offered & b.ours)
            box.addButton(b.qt);
    }
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonPair& b : kButtons) {
        if (chosen == b.qt && (offered & b.ours))
            return b.ours;
    }
    // The box was closed without an offered button matching its result, so EscapeAnswer picks the
    // answer from the buttons that were offered.
    return EscapeAnswer(offered);
}

bool TQtDialogs::print(QPrinter& printer, const PrintRequest& request)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (!request.caption.isEmpty())
        dialog.setWindowTitle(request.caption);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, request.allowPageRange);
    dialog.setMinMax(request.minPage, request.maxPage);
    // On acceptance the dialog writes the choice into the printer itself, so the caller reads it
    // from the printer.
    return dialog.exec() == QDialog::Accepted;
}

QString TQtDialogs::saveFileName(const SaveFileRequest& request)
{
    // The start path joins the folder and the suggested name, so the dialog opens in that folder
    // with the name already filled in.
    QFileDialog dialog(QApplication::activeWindow(), request.caption,
                       QDir(request.directory).filePath(request.fileName), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless this option is set, which is why the request's flag is
    // inverted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // An empty string stands for no file chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TQtDialogs::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

bool TQtDialogs::openInSpreadsheet(const QString& path)
{
    // The desktop's own choice for the file's type comes first; a LibreOffice
    // installation without desktop integration is the fallback.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    // Spreadsheet programs a desktop may have without registering them.
    const struct {
        const char* program;
        const char* option;
    } programs[] = {{"localc", nullptr}, {"libreoffice", "--calc"}, {"soffice", "--calc"},
                    {"gnumeric", nullptr}, {"calligrasheets", nullptr}};
    // The programs are tried in order on PATH. A program that is found but fails to start passes
    // the turn to the next one.
    for (const auto& p : programs) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(p.program));
        if (found.isEmpty())
            continue;
        QStringList args;
        if (p.option)
            args << QLatin1String(p.option);
        args << path;
        if (QProcess::startDetached(found, args))
            return true;
    }
    return false;
}

} // namespace vorna
