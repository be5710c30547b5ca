#include "exercisesizedialog.h"
#include "ui_exercisesizedialog.h"

#include "dialogs.h"
#include "questionbank.h"
#include "sizesetting.h"
#include "textrules.h"

#include <QPushButton>

ExerciseSizeDialog::ExerciseSizeDialog(tk::QuestionBank &bank, const QString &subject,
                                       QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ExerciseSizeDialog>()), m_bank(bank), m_subject(subject)
{
    ui->setupUi(this);
    // A title but no caption buttons; the window system's close command
    // still closes it. The size is the form's.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &ExerciseSizeDialog::saveSize);
    showSettings();
}

ExerciseSizeDialog::~ExerciseSizeDialog() = default;

void ExerciseSizeDialog::showSettings()
{
    if (!tk::guarded(this, [&] { showStoredSize(); }))
        return;
    tk::guarded(this, [&] {
        const QString count = m_bank.questionCount(m_subject);
        ui->Label3->setText(QStringLiteral("当前题库总题目: ") + count);
    });
}

void ExerciseSizeDialog::showStoredSize()
{
    const tk::SizeSetting setting(m_bank.programDir());
    if (setting.exists()) {
        ui->Edit1->setText(setting.read());
        return;
    }
    ui->Edit1->setText(QString::number(tk::SizeSetting::defaultSize));
    setting.write(ui->Edit1->text());
}

void ExerciseSizeDialog::saveSize()
{
    const bool written = tk::guarded(this, [&] {
        tk::SizeSetting(m_bank.programDir()).write(ui->Edit1->text());
    });
    if (written)
        close();
}

void ExerciseSizeDialog::takeTypedSize()
{
    const QString text = ui->Edit1->text();
    const std::optional<qint32> number = tk::toInt32(text);
    if (!number)
        throw tk::Error(tk::notAnIntegerMessage(text));
    if (*number < 1)
        throw tk::Error(QStringLiteral("题目数必须大于 0: '%1'").arg(text));
    m_size = number;
}

void ExerciseSizeDialog::done(int result)
{
    if (!tk::guarded(this, [&] { takeTypedSize(); }))
        return;
    QDialog::done(result);
}
