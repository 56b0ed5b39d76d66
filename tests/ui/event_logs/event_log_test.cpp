/*
 * Checks the event log blocks, each with a heading, a reset button and a read-only text box, and
 * the QtEventLogs that routes lines to them by EventLog value. The block tests append to a block
 * directly and use its button, keys and scroll bar. The QtEventLogs tests attach blocks first,
 * then append, clear, hold and release, and read the outcome from the boxes. The tests own the
 * blocks, so a block can be deleted while it is still attached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include "ui/event_log_view.h"

namespace krv::ui {
namespace {

TEST(EventLogBlock, EachLogHasItsHeadingHeightAndAnEmptyReadOnlyBox) {
    const struct {
        EventLog log;
        const char* heading;
        int height;
    } cases[] = {
        {EventLog::comment, "ANLIK CHAT YORUM TAKİBİ", 140},
        {EventLog::gift, "ANLIK CANLI HEDİYELER", 120},
        {EventLog::like, "ANLIK BEĞENİLER", 120},
        {EventLog::follow, "ANLIK TAKİPLER", 120},
        {EventLog::sub, "ANLIK ABONELER", 120},
        {EventLog::share, "ANLIK PAYLAŞIMLAR", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        // Made without a parent, so no other widget deletes the block and the unique_ptr has to.
        std::unique_ptr<EventLogBlock> block(make_event_log_block(c.log, nullptr));
        EXPECT_EQ(block->heading_label()->text().toStdString(), c.heading);
        EXPECT_TRUE(block->heading_label()->font().bold());
        EXPECT_EQ(block->heading_label()->font().pointSize(), 12);
        EXPECT_EQ(block->reset_button()->text(), "SIFIRLA");
        EXPECT_EQ(block->reset_button()->size(), QSize(80, 26));
        // The height in the table is that of the text box alone, not of the whole block.
        EXPECT_EQ(block->text_box()->height(), c.height);
        EXPECT_TRUE(block->text_box()->isReadOnly());
        EXPECT_EQ(block->text_box()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_TRUE(block->text_box()->toPlainText().isEmpty());
    }
}

TEST(EventLogBlock, AppendsWholeLinesAndShowsTheEnd) {
    EventLogBlock block("ANLIK TAKİPLER", 120);
    block.resize(300, 170);
    block.show();
    block.append_line("ali: Takip x1");
    block.append_line("");
    block.append_line("iki\nsatır");
    // Each append adds one newline after its text: the empty line becomes a bare "\n", and a line
    // break inside a line is kept, so "iki\nsatır" takes two rows.
    EXPECT_EQ(block.text_box()->toPlainText().toStdString(), "ali: Takip x1\n\niki\nsatır\n");

    // Sixty lines overflow the 120 px box. Without a scroll range, value and maximum would both be
    // 0 and the check below would pass without any scrolling.
    for (int i = 0; i < 60; ++i) block.append_line("satır " + std::to_string(i));
    QScrollBar* bar = block.text_box()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);  // the user scrolled up to read
    block.append_line("son satır");
    // Lets pending layout and scroll events run before the position is read.
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(block.text_box()->isReadOnly());
}

TEST(EventLogBlock, TheUserCanNeitherTypeNorDelete) {
    EventLogBlock block("ANLIK ABONELER", 120);
    block.show();
    block.append_line("veli: Abone +1 | Toplam Abone 1");
    const QString before = block.text_box()->toPlainText();
    block.text_box()->setFocus();
    for (int key : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? "a" : "");
        // Each key goes to the viewport and to the box itself, so the text must survive both ways
        // in. sendEvent delivers at once, so no event loop is needed before the comparison.
        QApplication::sendEvent(block.text_box()->viewport(), &press);
        QApplication::sendEvent(block.text_box(), &press);
    }
    EXPECT_EQ(block.text_box()->toPlainText(), before);
}

TEST(EventLogBlock, ResetButtonEmptiesTheLog) {
    EventLogBlock block("ANLIK BEĞENİLER", 120);
    block.reset_button()->click();  // on an empty log: nothing changes
    EXPECT_TRUE(block.text_box()->toPlainText().isEmpty());
    block.append_line("a: Beğeni x15");
    block.reset_button()->click();
    EXPECT_TRUE(block.text_box()->toPlainText().isEmpty());
    EXPECT_TRUE(block.text_box()->isReadOnly());
    block.append_line("yeni");
    // The new line starts at the top: the reset leaves no blank line behind, and the block can
    // still be written to.
    EXPECT_EQ(block.text_box()->toPlainText(), "yeni\n");
}

TEST(QtEventLogs, ReachesAttachedBlocksAndIgnoresMissingOnes) {
    QtEventLogs logs;
    logs.append(EventLog::gift, "before the dashboard");  // no block yet: dropped
    logs.clear(EventLog::gift);

    // A bare pointer, because this block is deleted by hand further down while it is still
    // attached.
    auto* gift = make_event_log_block(EventLog::gift, nullptr);
    std::unique_ptr<EventLogBlock> comment(make_event_log_block(EventLog::comment, nullptr));
    logs.attach(EventLog::gift, gift);
    logs.attach(EventLog::comment, comment.get());
    // The line appended before attaching is not kept and replayed.
    EXPECT_TRUE(gift->text_box()->toPlainText().isEmpty());

    logs.append(EventLog::gift, "ali: Rose x5");
    // An empty third argument is shown as [Herkes] and false as (OKUNMAZ); the next line's "Mod"
    // and true give [Mod] (OKUNUR).
    logs.append(EventLog::comment, comment_log_line("veli", "selam", "", false));
    logs.append(EventLog::comment, comment_log_line("mod1", "merhaba", "Mod", true));
    logs.append(EventLog::comment, comment_system_line("Okuma açıldı"));
    // No block is attached for share, so the line must vanish without landing in another box.
    logs.append(EventLog::share, "no share log exists");
    EXPECT_EQ(gift->text_box()->toPlainText(), "ali: Rose x5\n");
    EXPECT_EQ(comment->text_box()->toPlainText().toStdString(),
              "veli: selam [Herkes] (OKUNMAZ)\nmod1: merhaba [Mod] (OKUNUR)\n[SİSTEM] Okuma açıldı\n");

    logs.clear(EventLog::gift);
    EXPECT_TRUE(gift->text_box()->toPlainText().isEmpty());
    EXPECT_FALSE(comment->text_box()->toPlainText().isEmpty());

    delete gift;  // the panel was rebuilt
    // Both calls come after the delete, so they must find the block gone instead of using the old
    // pointer.
    logs.append(EventLog::gift, "after the panel went");
    logs.clear(EventLog::gift);
    EXPECT_EQ(logs.block(EventLog::gift), nullptr);
}

TEST(QtEventLogs, HeldLinesArriveTogetherAtReleaseAndAClearDropsTheOnesBeforeIt) {
    QtEventLogs logs;
    std::unique_ptr<EventLogBlock> gift(make_event_log_block(EventLog::gift, nullptr));
    std::unique_ptr<EventLogBlock> like(make_event_log_block(EventLog::like, nullptr));
    logs.attach(EventLog::gift, gift.get());
    logs.attach(EventLog::like, like.get());
    logs.append(EventLog::like, "eski: Beğeni +1");

    logs.hold();
    logs.append(EventLog::gift, "ali: Rose x1");
    logs.append(EventLog::like, "ayse: Beğeni +5");
    logs.clear(EventLog::like);  // the reset button, in the middle of a pass
    logs.append(EventLog::like, "mehmet: Beğeni +2");
    logs.append(EventLog::gift, "veli: Lion x1");
    logs.append(EventLog::share, "no share log exists");
    EXPECT_TRUE(gift->text_box()->toPlainText().isEmpty());
    // The box held "eski: Beğeni +1" before the hold, so being empty now shows that the clear
    // reached it at once, while the "mehmet" line is still waiting.
    EXPECT_TRUE(like->text_box()->toPlainText().isEmpty());

    logs.release();
    // The gift lines keep their own order, although like lines and a clear came between them.
    EXPECT_EQ(gift->text_box()->toPlainText().toStdString(), "ali: Rose x1\nveli: Lion x1\n");
    EXPECT_EQ(like->text_box()->toPlainText().toStdString(), "mehmet: Beğeni +2\n");
    logs.append(EventLog::gift, "sonra");  // released: straight to the box again
    EXPECT_EQ(gift->text_box()->toPlainText().toStdString(), "ali: Rose x1\nveli: Lion x1\nsonra\n");
}

}  // namespace
}  // namespace krv::ui
