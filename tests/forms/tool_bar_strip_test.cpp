#include "caption_ink.h"
#include "forms/single_form5.h"
#include "forms_test_support.h"

#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

// The captions the library's toolbars carry, in its three languages.
const QStringList kCaptions = {
    QStringLiteral("&Visualiza"), QStringLiteral("&Imprime"), QStringLiteral("E&xportar"),
    QStringLiteral("&Localizar"), QStringLiteral("&Detalhes"), QStringLiteral("&Gráfico"),
    QStringLiteral("&Salvar"),    QStringLiteral("&Envia"),   QStringLiteral("&View"),
    QStringLiteral("&Print"),     QStringLiteral("E&xit"),    QStringLiteral("&Ver"),
    QStringLiteral("&Salir"),     QStringLiteral("&Send"),
};

// Every caption in a speed button of a real window, the buttons side by
// side as in every toolbar (B_Sair, "&Sair", first).
class SpeedButtonCaptions : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(65 * (kCaptions.size() + 1) + 40, 210);
        buttons << window.B_Sair;
        for (const QString& caption : kCaptions)
            buttons << window.Panel_ToolBar->AddSpeedButton(QStringLiteral("B_") + caption, caption,
                                                           caption, window.style()->standardIcon(QStyle::SP_FileIcon));
        vorna::test::showActive(&window);
    }

    TF_Single_Form5 window;
    QList<QToolButton*> buttons;
};

TEST_F(SpeedButtonCaptions, EveryCaptionIsWholeInsideItsButtonBelowItsGlyph) {
    vorna::test::saveSnapshot(&window, QStringLiteral("tool_bar_captions"));
    for (QToolButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_EQ(button->size(), QSize(65, 26));
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->font().family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(button->font().pixelSize(), 11);
        EXPECT_TRUE(button->font().bold());

        const vorna::test::ButtonInk ink = vorna::test::measureButtonInk(button);
        ASSERT_FALSE(ink.caption.isEmpty());
        ASSERT_FALSE(ink.glyph.isEmpty());
        // Nothing cut by the button's edges: a pixel of room all round, so
        // the captions of buttons that touch never meet.
        EXPECT_TRUE(button->rect().adjusted(1, 1, -1, -1).contains(ink.caption))
            << "caption ink at " << ink.caption.x() << "," << ink.caption.y() << " " << ink.caption.width()
            << "x" << ink.caption.height();
        // All of it: accents, descenders and the mnemonic's underline, in
        // the button's own font, not elided.
        EXPECT_NEAR(ink.caption.width(), ink.wholeCaption.width(), 1);
        EXPECT_NEAR(ink.caption.height(), ink.wholeCaption.height(), 1);
        // The glyph above, not over it.
        EXPECT_LT(ink.glyph.bottom(), ink.caption.top());
        EXPECT_TRUE(button->rect().contains(ink.glyph));
    }
}

TEST_F(SpeedButtonCaptions, AbuttingButtonsKeepTheirCaptionsApart) {
    // Buttons laid edge to edge, as a window with its own toolbar places them.
    QWidget row;
    row.setFont(window.font());
    row.resize(65 * 5, 26);
    QList<QToolButton*> placed;
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(&row);
        StyleSpeedButton(button, kCaptions.at(i), QString(), row.style()->standardIcon(QStyle::SP_FileIcon));
        button->move(65 * i, 0);
        placed << button;
    }
    vorna::test::showActive(&row);
    vorna::test::saveSnapshot(&row, QStringLiteral("tool_bar_abutting"));
    for (int i = 0; i + 1 < placed.size(); ++i) {
        const QRect left = vorna::test::measureButtonInk(placed[i]).caption.translated(placed[i]->pos());
        const QRect right = vorna::test::measureButtonInk(placed[i + 1]).caption.translated(placed[i + 1]->pos());
        EXPECT_GE(right.left() - left.right(), 2) << placed[i]->text().toStdString();
    }
}

TEST_F(SpeedButtonCaptions, ACaptionTooWideForTheButtonShrinksInsteadOfBeingCut) {
    QToolButton* button = buttons.first();
    button->setText(QStringLiteral("&Configurações"));
    const vorna::test::ButtonInk ink = vorna::test::measureButtonInk(button);
    EXPECT_TRUE(button->rect().adjusted(1, 1, -1, -1).contains(ink.caption));
    EXPECT_LT(ink.glyph.bottom(), ink.caption.top());
    const QRect layout = GlyphAboveCaptionLayout(button).caption;
    EXPECT_LT(GlyphAboveCaptionLayout(button).font.pixelSize(), 11);
    EXPECT_TRUE(layout.contains(ink.caption));
}

TEST_F(SpeedButtonCaptions, ANewCaptionIsDrawnAtOnce) {
    QToolButton* button = buttons.first();
    const QRect before = vorna::test::measureButtonInk(button).caption;
    button->setText(QStringLiteral("&Salir"));
    const vorna::test::ButtonInk after = vorna::test::measureButtonInk(button);
    EXPECT_GT(after.caption.width(), before.width());
    EXPECT_NEAR(after.caption.width(), after.wholeCaption.width(), 1);
}

} // namespace
