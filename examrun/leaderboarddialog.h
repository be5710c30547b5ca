#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class Tdm;
class QShowEvent;
namespace Ui {
class Tfrmcjpxb;
}

// The leaderboard: the best ten stored results, shown once an exercise is
// finished, with the row of the attempt just finished selected. The caller
// sets name, tm, d and e (exactly as stored) before showing it; showing it
// fills the grid.
class Tfrmcjpxb : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrmcjpxb(Tdm &dm, QWidget *parent = nullptr);
    ~Tfrmcjpxb() override;

    QString name; // the student name as stored (trimmed)
    QString tm;   // the elapsed-time text as stored (trimmed)
    int d = 0;    // right answers
    int e = 0;    // wrong answers

    // Fills the grid from the results table and selects the finished
    // attempt's row. Throws tk::Error; the rows written before a failure stay.
    void load();

    // Runs when the window is shown: load, with any error shown in the error
    // box; the window opens anyway.
    void FormShow();

    // Every cell is centred both ways.
    static Qt::Alignment AdvStringGrid1GetAlignment(int row, int column);

    void spSkinButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearRows();

    std::unique_ptr<Ui::Tfrmcjpxb> ui;
    Tdm &m_dm;
    bool m_loaded = false;
};
