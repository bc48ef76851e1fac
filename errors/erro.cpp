/*
 * The error window: a frameless fixed-size dialog with painted pictures, a read-only memo showing
 * the message wording, an OK button and a context menu that copies the technical text or closes.
 * Translate is the entry point: messages naming CTB_ONLINE record accounting inconsistencies, show
 * them in another form, then release it and clear them; any other message is turned into wording
 * by a database function and shown modally, centred. The global F_Erro is reset by the destructor
 * when it points at the instance being destroyed.
 */
#include "errors/erro.h"

#include "errors/processar_contabilizacao_inconsistencia.h"
#include "platform/app/application.h"
#include "platform/app/dialogs.h"
#include "platform/app/dispatch.h"
#include "platform/db/query.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QGuiApplication>
#include <QKeyEvent>

namespace vorna {

TF_Erro* F_Erro = nullptr;

namespace {

// The window's pictures: a soft background and the message icon.
QPixmap backgroundPicture() {
    // Same size as the dialog; the dark band 150 pixels wide on the left sits behind nothing, with
    // the icon at x 164 and the memo at x 159 to its right.
    QPixmap pm(479, 208);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 208);
    g.setColorAt(0, QColor(0xF4, 0xF7, 0xFC));
    g.setColorAt(1, Qt::white);
    p.fillRect(pm.rect(), g);
    p.fillRect(QRect(0, 0, 150, 208), QColor(0x1F, 0x3A, 0x6E));
    p.setPen(QColor(0x1F, 0x3A, 0x6E));
    // Shrunk by one pixel so the border's right and bottom edges fall inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

QPixmap iconPicture() {
    QPixmap pm(53, 57);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE8, 0xA3, 0x17));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 4, 49, 49));
    // White round-capped stroke and dot on the amber disc form an exclamation mark.
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(26.5, 15), QPointF(26.5, 33));
    p.drawPoint(QPointF(26.5, 43));
    return pm;
}

void execute(const QString& block) {
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(block);
    q.ExecSQL();
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Created first, so the later children are stacked above this full-size background.
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(backgroundPicture());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(iconPicture());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(0, 0, 128));
    // A transparent base lets the painted background show through the memo.
    mp.setColor(QPalette::Base, Qt::transparent);
    Memo1->setPalette(mp);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bf = SpeedButton1->font();
    bf.setBold(true);
    SpeedButton1->setFont(bf);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    SpeedButton1->setPalette(bp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    CopiarInformacoes = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Fechar = PopupMenu1->addAction(QStringLiteral("Fechar"));
    // Enter and Return close the dialog; adding the action to the dialog makes the window-wide
    // shortcut active.
    Fechar->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar);  // Enter closes the window wherever the focus is

    // done ends the exec started by ordinaryBranch.
    connectHandler(SpeedButton1, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connectHandler(Fechar, &QAction::triggered, this, [this] { done(QDialog::Accepted); });
    connectHandler(CopiarInformacoes, &QAction::triggered, this,
                   [this] { Dialogs().setClipboardText(TechnicalText()); });
    connectHandler(Memo1, &QPlainTextEdit::customContextMenuRequested, this,
                   [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });
}

void TF_Erro::keyPressEvent(QKeyEvent* event) {
    // Only unmodified Return or Enter closes; other keys, including those with modifiers, get the
    // dialog's default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        Fechar->trigger();
        return;
    }
    QDialog::keyPressEvent(event);
}

TF_Erro::~TF_Erro() {
    if (F_Erro == this)
        F_Erro = nullptr;
}

// Lines end in CRLF: a memo "A\nB" becomes "A\r\nB\r\n", followed by two more line breaks before
// the technical header.
QString TF_Erro::TechnicalText() const {
    // The memo's text: each of its lines ended by a line break.
    QString memo;
    const QString plain = Memo1->toPlainText();
    if (!plain.isEmpty()) {
        for (const QString& line : plain.split(QLatin1Char('\n')))
            memo += line + QLatin1String("\r\n");
    }
    return QStringLiteral("****** Mensagem Exibida ******\r\n") + memo + QStringLiteral("\r\n") +
           QStringLiteral("\r\n") + QStringLiteral("****** Mensagem Técnica ******\r\n") + sMensagemTecnica +
           QStringLiteral("\r\n");
}

void TF_Erro::Translate(QObject* sender, const std::exception& e) {
    Q_UNUSED(sender);
    // The case-sensitive CTB_ONLINE test chooses the branch; the sender is ignored.
    const QString raw = ExceptionMessage(e);
    if (raw.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive))
        accountingBranch();
    else
        ordinaryBranch(raw);
}

void TF_Erro::ordinaryBranch(const QString& raw) {
    // Stored before the lookup, so the copied technical text always holds the raw message.
    sMensagemTecnica = raw;
    {
        TQuery q(this);
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select vorna.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // The raw message is bound as a parameter, so its characters cannot alter the statement.
        q.ParamByName(QStringLiteral("1")).setAsString(raw);
        q.Open();
        QString text = q.FieldByName(QStringLiteral("mensagem")).AsString();
        // CRLF must become LF before lone CRs do; the other order would turn each CRLF into two
        // breaks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A wording that ends with a line break would show, and copy, an
        // empty last line.
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        Memo1->setPlainText(text);
    }
    // Centred on the screen, as a message should be.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    SpeedButton1->setFocus();
    // Modal: Translate returns only after OK, Enter or Fechar.
    exec();
}

void TF_Erro::accountingBranch() {
    // Inconsistencies are recorded before the form opens, so its list can show them.
    execute(QStringLiteral("BEGIN") + QStringLiteral("  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
            QStringLiteral("END;"));
    // The recorded inconsistencies live only while they are shown: the
    // window is released and the table cleared whatever happens to it.
    std::exception_ptr failure;
    // The failure is held rather than let through so the release and clearing below still run,
    // then rethrown.
    try {
        Application().CreateForm(F_ProcessarContabilizacaoInconsistencia);
        TQuery& list = *F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        // Closing first makes Open run the query again and read the rows just recorded.
        list.Close();
        list.Open();
        // With no rows the form is never shown.
        if (!list.IsEmpty())
            F_ProcessarContabilizacaoInconsistencia->exec();
    } catch (...) {
        failure = std::current_exception();
    }
    // Released only if CreateForm got as far as setting the pointer.
    if (F_ProcessarContabilizacaoInconsistencia)
        TApplication::Release(F_ProcessarContabilizacaoInconsistencia);
    // Clears both the package's state and the inconsistency table.
    execute(QStringLiteral("BEGIN") + QStringLiteral("  VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
            QStringLiteral("  DELETE VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vorna
