// The bare dialogs tkstartup holds the programs' first windows against: a
// plain Qt Widgets program that builds the same controls as the first window
// (same kinds, sizes, fonts, styles and window flags), lists one subject
// without any bank, and shows the dialog modally as the program does. One
// source, built as:
//   baredialog_login             the practice client's student login
//   baredialog_login_multimedia  the same, linked with Qt Multimedia as the
//                                practice client is (no sound is made)
//   baredialog_chooser           the authoring tool's subject chooser

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifdef TK_BARE_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace {

const QString subject = QStringLiteral("计算机基础");

#ifdef TK_BARE_LOGIN

void build(QDialog &dialog)
{
    dialog.setObjectName(QStringLiteral("Tfrmlogin"));
    dialog.resize(358, 232);
    dialog.setWindowTitle(QStringLiteral("学生登录"));
    dialog.setModal(true);

    QFont font;
    font.setPointSize(11);

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("AdvPanel1"));
    panel->setGeometry(0, 0, 358, 232);
    panel->setStyleSheet(QStringLiteral(
            "#AdvPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
            "stop:0 #f4f8fc, stop:1 #dde8f3); }"));
    for (const int y : { 0, 227 }) {
        auto *band = new QFrame(panel);
        band->setGeometry(0, y, 358, 5);
        band->setStyleSheet(QStringLiteral("background: #2f6fb3;"));
    }

    auto *label1 = new QLabel(QStringLiteral("你要练习哪个学科的题目"), panel);
    label1->setGeometry(44, 22, 270, 24);
    label1->setFont(font);
    auto *subjects = new QComboBox(panel);
    subjects->setGeometry(44, 48, 270, 30);
    subjects->setFont(font);
    subjects->setEditable(true);
    subjects->setInsertPolicy(QComboBox::NoInsert);
    auto *label2 = new QLabel(QStringLiteral("学生姓名"), panel);
    label2->setGeometry(44, 90, 270, 24);
    label2->setFont(font);
    auto *names = new QComboBox(panel);
    names->setGeometry(44, 116, 270, 30);
    names->setFont(font);
    names->setEditable(true);
    names->setInsertPolicy(QComboBox::NoInsert);
    auto *button = new QPushButton(QStringLiteral("登录"), panel);
    button->setGeometry(129, 170, 100, 34);
    button->setFont(font);
    button->setAutoDefault(false);
    button->setDefault(false);
    QWidget::setTabOrder(names, subjects);
    QWidget::setTabOrder(subjects, button);

    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setFixedSize(358, 232);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);

    subjects->addItem(subject);
    subjects->setCurrentIndex(0);
    names->setFocus(Qt::OtherFocusReason);
}

#else // the subject chooser

void build(QDialog &dialog)
{
    dialog.setObjectName(QStringLiteral("TForm1"));
    dialog.resize(340, 140);
    dialog.setWindowTitle(QStringLiteral("选择题库"));

    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(new QLabel(QStringLiteral("你要增加哪个学科的题目"), &dialog));
    auto *subjects = new QComboBox(&dialog);
    subjects->setEditable(true);
    subjects->setInsertPolicy(QComboBox::NoInsert);
    column->addWidget(subjects);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *button = new QPushButton(QStringLiteral("确 定"), &dialog);
    button->setMinimumSize(88, 28);
    button->setAutoDefault(false);
    button->setDefault(false);
    row->addWidget(button);
    column->addLayout(row);

    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(dialog.size());
    if (QCompleter *completer = subjects->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);

    subjects->setFocus();
    subjects->addItem(subject);
    subjects->setCurrentIndex(0);
}

#endif

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    build(dialog);
#ifdef TK_BARE_MULTIMEDIA
    // Never true: only makes the program need Qt Multimedia as the practice
    // client does, without making a sound effect before the first window.
    if (argc < 0)
        new QSoundEffect(&dialog);
#endif
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
