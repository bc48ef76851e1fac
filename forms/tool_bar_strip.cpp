#include "forms/tool_bar_strip.h"

#include "forms/global_form5.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace vorna {

namespace {

constexpr int kStripHeight = 37;
constexpr int kTopMargin = 5;
constexpr int kToolBarHeight = 30;
constexpr int kBevelHeight = 3;
constexpr QSize kSpeedButton(65, 26);
constexpr QSize kGlyph(12, 12);

// Room kept free inside a button around what it draws: one pixel above the
// glyph and below the caption, one between them, two on either side of the
// caption so that the captions of buttons that touch never run together.
constexpr int kEdge = 1;
constexpr int kGap = 1;
constexpr int kCaptionSide = 2;
// A caption is shrunk no further than this to fit (pixels or points, as the
// font is sized).
constexpr int kSmallestPixelSize = 7;
constexpr qreal kSmallestPointSize = 5.5;

constexpr Qt::TextFlag kCaptionFlags = Qt::TextShowMnemonic;

void paintWhite(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Button, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

int captionWidth(const QFont& font, const QString& caption) {
    return QFontMetrics(font).size(kCaptionFlags | Qt::TextSingleLine, caption).width();
}

// The caption's font: the button's own, or a smaller size of it when the
// caption would not fit across the button otherwise.
QFont captionFont(const QToolButton* button, int room) {
    QFont font = button->font();
    const QString caption = button->text();
    while (captionWidth(font, caption) > room) {
        if (font.pixelSize() > 0) {
            if (font.pixelSize() <= kSmallestPixelSize)
                break;
            font.setPixelSize(font.pixelSize() - 1);
        } else {
            if (font.pointSizeF() <= kSmallestPointSize)
                break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        }
    }
    return font;
}

// Paints a button instead of its style's label (the style still draws the
// panel), so that the glyph and the caption share the button's height
// without overlapping or running past its edges.
class GlyphAboveCaptionPainter : public QObject {
public:
    explicit GlyphAboveCaptionPainter(QToolButton* button) : QObject(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        paint(static_cast<QToolButton*>(watched));
        return true;
    }

private:
    static void paint(QToolButton* button) {
        QPainter painter(button);
        QStyleOptionToolButton panel;
        panel.initFrom(button);
        panel.subControls = QStyle::SC_ToolButton;
        panel.toolButtonStyle = Qt::ToolButtonIconOnly;
        panel.iconSize = button->iconSize();
        panel.font = button->font();
        if (button->autoRaise())
            panel.state |= QStyle::State_AutoRaise;
        if (button->isDown()) {
            panel.state |= QStyle::State_Sunken;
            panel.activeSubControls = QStyle::SC_ToolButton;
        } else if (!button->isChecked()) {
            panel.state |= QStyle::State_Raised;
        }
        if (button->isChecked())
            panel.state |= QStyle::State_On;
        button->style()->drawComplexControl(QStyle::CC_ToolButton, &panel, &painter, button);

        const TGlyphCaptionLayout layout = GlyphAboveCaptionLayout(button);
        const bool enabled = button->isEnabled();
        if (!button->icon().isNull() && !layout.glyph.isEmpty()) {
            QIcon::Mode mode = QIcon::Normal;
            if (!enabled)
                mode = QIcon::Disabled;
            else if (button->autoRaise() && button->underMouse())
                mode = QIcon::Active;
            button->icon().paint(&painter, layout.glyph, Qt::AlignCenter, mode,
                                 button->isChecked() ? QIcon::On : QIcon::Off);
        }
        if (!button->text().isEmpty()) {
            const QPalette::ColorGroup group = !enabled                    ? QPalette::Disabled
                                               : button->isActiveWindow() ? QPalette::Active
                                                                          : QPalette::Inactive;
            painter.setFont(layout.font);
            painter.setPen(button->palette().color(group, QPalette::ButtonText));
            // Top-aligned text has its baseline one ascent below the top.
            const int ascent = QFontMetrics(layout.font).ascent();
            const QRect line(layout.caption.left(), layout.baseline - ascent, layout.caption.width(),
                             layout.caption.height());
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | kCaptionFlags, button->text());
        }
    }
};

} // namespace

TGlyphCaptionLayout GlyphAboveCaptionLayout(const QToolButton* button) {
    TGlyphCaptionLayout layout;
    const QRect area = button->rect();
    QRect glyphArea = area.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    if (!button->text().isEmpty()) {
        layout.font = captionFont(button, area.width() - 2 * kCaptionSide);
        const QFontMetrics metrics(layout.font);
        // The line holds everything the caption can ink: accents above the
        // ascent, descenders, and the mnemonic's underline below the baseline.
        QString shown = button->text();
        shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        const QRect ink = metrics.tightBoundingRect(shown);
        const int above = std::max(metrics.ascent(), -ink.top());
        const int below = std::max({metrics.descent(), ink.bottom() + 1,
                                    metrics.underlinePos() + 2 * metrics.lineWidth()});
        const int height = above + below;
        layout.caption = QRect(area.left() + kCaptionSide, area.bottom() - kEdge - height + 1,
                               area.width() - 2 * kCaptionSide, height);
        layout.baseline = layout.caption.top() + above;
        glyphArea.setBottom(layout.caption.top() - kGap - 1);
    } else {
        layout.font = button->font();
    }
    const int side = std::min({button->iconSize().width(), button->iconSize().height(), glyphArea.width(),
                               glyphArea.height()});
    if (side > 0) {
        layout.glyph = QRect(0, 0, side, side);
        layout.glyph.moveCenter(glyphArea.center());
    }
    return layout;
}

void DrawGlyphAboveCaption(QToolButton* button) {
    if (button->findChild<GlyphAboveCaptionPainter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    button->installEventFilter(new GlyphAboveCaptionPainter(button));
    button->update();
}

void StyleSpeedButton(QToolButton* button, const QString& caption, const QString& hint,
                      const QIcon& glyph) {
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(glyph);
    button->setIconSize(kGlyph);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(kSpeedButton);
    button->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    // The windows' font, bold, set in full: a style sheet on the toolbar
    // (ToolBar1 has one) stops the window's font from reaching its buttons.
    QFont font = FormFont();
    font.setBold(true);
    button->setFont(font);
    // Navy while it can be pressed; a disabled button keeps the style's
    // grey, so its caption says so as its glyph does.
    QPalette p = button->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    button->setPalette(p);
    DrawGlyphAboveCaption(button);
}

TToolBarStrip::TToolBarStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFixedHeight(kStripHeight);
    paintWhite(this);

    Panel_TopToolBar = new QWidget(this);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    paintWhite(Panel_TopToolBar);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(kGlyph);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; padding: 0px; spacing: 0px; }"));

    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    paintWhite(Panel_Separator_1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
}

void TToolBarStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel_TopToolBar->setGeometry(0, 0, width(), kTopMargin);
    ToolBar1->setGeometry(0, kTopMargin, width(), kToolBarHeight);
    // The line lies along the bottom, over the last pixel of the toolbar.
    Bevel_Panel->setGeometry(0, kStripHeight - kBevelHeight, width(), kBevelHeight);
    Bevel_Panel->raise();
}

QToolButton* TToolBarStrip::AddSpeedButton(const QString& name, const QString& caption,
                                           const QString& hint, const QIcon& glyph) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    StyleSpeedButton(button, caption, hint, glyph);
    ToolBar1->addWidget(button);
    return button;
}

QAction* TToolBarStrip::AddDivider(const QString& name) {
    QAction* divider = ToolBar1->addSeparator();
    divider->setObjectName(name);
    return divider;
}

} // namespace vorna
