#pragma once
// Finds the widgets whose text needs more room than the widget gives it: buttons, labels,
// check boxes and radio buttons (entries and text boxes scroll by design and are left out).
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <string>
#include <vector>

namespace krv::testing {

// "class objectName 'text'" with the nearest named ancestor, enough to find the widget.
inline std::string describe(const QWidget* w, const QString& text) {
    QString where;
    for (const QWidget* p = w->parentWidget(); p && where.isEmpty(); p = p->parentWidget()) {
        where = p->objectName();
    }
    return QString("%1 %2 '%3' (in %4)")
        .arg(w->metaObject()->className(), w->objectName().isEmpty() ? "-" : w->objectName(), text,
             where.isEmpty() ? "-" : where)
        .toStdString();
}

inline QString shown_text(const QString& text) {
    QString t = text;
    t.replace("&&", "\x01").remove('&').replace('\x01', '&');  // mnemonics are not drawn
    return t;
}

// The room a button's style leaves for its text and icon, as it draws them.
inline QRect button_text_rect(const QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(b)) element = QStyle::SE_RadioButtonContents;
    QRect r = b->style()->subElementRect(element, &opt, b);
    if (element == QStyle::SE_PushButtonContents && !b->icon().isNull()) r.adjust(b->iconSize().width() + 4, 0, 0, 0);
    return r;
}

// One finding per widget under `root` (itself included) that is shown and whose text is cut.
inline std::vector<std::string> cut_texts(QWidget* root) {
    std::vector<std::string> found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root->window()) || w->width() <= 0) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            const QFontMetrics fm(l->font());
            const int m = l->margin();
            QRect cr = l->contentsRect().adjusted(m, m, -m, -m);
            QString text = l->text();
            if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setHtml(text);
                text = doc.toPlainText();
            }
            const QRect need = l->wordWrap() ? fm.boundingRect(QRect(0, 0, cr.width(), 100000), Qt::TextWordWrap, text)
                                             : fm.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
            if (need.width() > cr.width() || (l->wordWrap() && need.height() > cr.height())) {
                found.push_back(describe(l, text) + " needs " + std::to_string(need.width()) + "x" +
                                std::to_string(need.height()) + ", has " + std::to_string(cr.width()) + "x" +
                                std::to_string(cr.height()));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString text = shown_text(b->text());
            if (text.isEmpty()) continue;
            const QFontMetrics fm(b->font());
            const QRect cr = button_text_rect(b);
            if (b->property("wraps_text").toBool()) {
                // A control that breaks its text at blanks: each word must fit the width, and
                // all lines the height.
                const QRect need = fm.boundingRect(QRect(0, 0, cr.width(), 100000), Qt::TextWordWrap, text);
                if (need.width() > cr.width() || need.height() > cr.height()) {
                    found.push_back(describe(b, text) + " needs " + std::to_string(need.width()) + "x" +
                                    std::to_string(need.height()) + " in lines, has " + std::to_string(cr.width()) +
                                    "x" + std::to_string(cr.height()));
                }
                continue;
            }
            const int need = fm.horizontalAdvance(text);
            if (need > cr.width()) {
                found.push_back(describe(b, text) + " needs " + std::to_string(need) + " px, has " +
                                std::to_string(cr.width()));
            }
        }
    }
    return found;
}

// Scroll areas under `root` whose content is wider than what they show: a sideways scroll bar
// or content cut at the right.
inline std::vector<std::string> sideways_scrolling(QWidget* root) {
    std::vector<std::string> found;
    for (auto* s : root->findChildren<QScrollArea*>()) {
        if (!s->isVisibleTo(root->window()) || !s->widget()) continue;
        const int need = s->widget()->width();
        const int has = s->viewport()->width();
        if (s->horizontalScrollBar()->isVisible() || need > has) {
            found.push_back(describe(s, "") + " content " + std::to_string(need) + " px, shows " + std::to_string(has));
        }
    }
    return found;
}

}  // namespace krv::testing
