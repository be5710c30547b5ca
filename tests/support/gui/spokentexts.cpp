#include "spokentexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace tktest {

namespace {

// A list or table is read this far down; enough for every window's data.
constexpr int rowsRead = 200;

QString nameOf(const QWidget *w)
{
    const QString name = w->objectName();
    const QString type = QString::fromLatin1(w->metaObject()->className());
    return name.isEmpty() ? type : QStringLiteral("%1 (%2)").arg(name, type);
}

// Lines as assistive tools and as the widgets give them end alike.
QString lines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar separator : { QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator) })
        text.replace(separator, QLatin1Char('\n'));
    return text;
}

// A caption as it is drawn where '&' marks the shortcut letter: "&&" shows
// one '&', any other '&' is not drawn.
QString withoutMnemonics(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&')
            out += text.at(i);
        else if (++i < text.size())
            out += text.at(i); // the letter after it, or the second '&' of "&&"
    }
    return out;
}

// What a label draws: its text, rich text as the words it shows; a label
// with a buddy draws '&' as the underline of its shortcut letter.
QString drawnText(const QLabel *label)
{
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return label->buddy() ? withoutMnemonics(text) : text;
}

struct Spoken
{
    QString name, value, description;
    bool says(const QString &drawn) const
    {
        const QString shown = lines(drawn);
        return lines(name) == shown || lines(value) == shown || lines(description) == shown;
    }
    QString shown() const
    {
        return QStringLiteral("name “%1”, value “%2”, description “%3”").arg(name, value, description);
    }
};

Spoken spokenOf(QAccessibleInterface *iface)
{
    if (!iface)
        return {};
    return { iface->text(QAccessible::Name), iface->text(QAccessible::Value),
             iface->text(QAccessible::Description) };
}

class Walker
{
public:
    explicit Walker(QWidget *window) : m_window(window)
    {
        m_windowName = window->objectName().isEmpty()
                ? QString::fromLatin1(window->metaObject()->className())
                : window->objectName();
    }

    void control(QWidget *w)
    {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            compare(w, drawnText(label)); // a picture draws no text
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            compare(w, withoutMnemonics(button->text()));
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            // A screen reader reads the box, whose value is its text; the
            // field inside it is the box's own part.
            compare(w, spin->text());
        } else if (auto *field = qobject_cast<QLineEdit *>(w)) {
            if (field->echoMode() == QLineEdit::Normal && !qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
                compare(w, field->text());
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            compare(w, box->currentText());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            compare(w, memo->toPlainText());
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            compare(w, text->toPlainText());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            compare(w, withoutMnemonics(group->title()));
        } else if (auto *bar = qobject_cast<QProgressBar *>(w)) {
            // A bar says its value through the value interface; the
            // percentage it draws is the screen reader's to make of it.
            ++m_walk.controls;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QAccessibleValueInterface *value = iface ? iface->valueInterface() : nullptr;
            if (!value || value->currentValue().toInt() != bar->value())
                silent(w, bar->text(), spokenOf(iface));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // Headers are the captions of their table's columns.
            if (!qobject_cast<QHeaderView *>(view))
                cells(view);
        }
    }

    SpokenWalk walk()
    {
        for (QWidget *w : m_window->findChildren<QWidget *>())
            if (w->isVisibleTo(m_window))
                control(w);
        return m_walk;
    }

private:
    void compare(QWidget *w, const QString &drawn)
    {
        if (drawn.isEmpty())
            return; // nothing shown, nothing to say
        ++m_walk.controls;
        m_walk.drawn << drawn;
        const Spoken spoken = spokenOf(QAccessible::queryAccessibleInterface(w));
        if (!spoken.says(drawn))
            silent(w, drawn, spoken);
    }

    void cells(QAbstractItemView *view)
    {
        const QAbstractItemModel *model = view->model();
        if (!model)
            return;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
        // A table's interface keeps the cells it has handed out. Qt tells it
        // of every reset and change of the model's layout while a screen
        // reader is active, which it never is in a test: the walk tells it
        // itself, so that no cell read before a change is read again.
        if (table) {
            QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
            table->modelChange(&reset);
        }
        const auto *tableView = qobject_cast<QTableView *>(view);
        const auto *listView = qobject_cast<QListView *>(view);
        const QModelIndex root = view->rootIndex();
        const int rows = std::min(model->rowCount(root), rowsRead);
        for (int r = 0; r < rows; ++r) {
            if ((tableView && tableView->isRowHidden(r)) || (listView && listView->isRowHidden(r)))
                continue;
            for (int c = 0; c < model->columnCount(root); ++c) {
                if (tableView && tableView->isColumnHidden(c))
                    continue;
                if (listView && c != listView->modelColumn())
                    continue;
                const QModelIndex index = model->index(r, c, root);
                QString drawn = index.data(Qt::DisplayRole).toString();
                if (auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(index)))
                    drawn = delegate->displayText(index.data(Qt::DisplayRole), view->locale());
                if (drawn.isEmpty())
                    continue;
                ++m_walk.controls;
                m_walk.drawn << drawn;
                QAccessibleInterface *cell = table ? table->cellAt(r, listView ? 0 : c) : nullptr;
                const Spoken spoken = spokenOf(cell);
                if (!spoken.says(drawn))
                    m_walk.silent << QStringLiteral("%1 / %2, row %3, column %4: draws “%5”; %6")
                                             .arg(m_windowName, nameOf(view))
                                             .arg(r)
                                             .arg(c)
                                             .arg(drawn, spoken.shown());
            }
        }
    }

    void silent(QWidget *w, const QString &drawn, const Spoken &spoken)
    {
        m_walk.silent << QStringLiteral("%1 / %2: draws “%3”; %4")
                                 .arg(m_windowName, nameOf(w), drawn, spoken.shown());
    }

    QWidget *m_window;
    QString m_windowName;
    SpokenWalk m_walk;
};

} // namespace

SpokenWalk walkSpokenTexts(QWidget *window)
{
    if (!window)
        return { { QStringLiteral("no window to walk") }, {}, 0 };
    return Walker(window).walk();
}

QString describe(const SpokenWalk &walk)
{
    return QStringLiteral("%1 of %2 controls are silent:\n").arg(walk.silent.size()).arg(walk.controls)
            + walk.silent.join(QLatin1Char('\n'));
}

} // namespace tktest
