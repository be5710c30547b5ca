/*
 * Main window that borrows the data module by reference, so the Tdm passed in must outlive the
 * window.
 */
#pragma once

#include <QMainWindow>
#include <memory>

class Tdm;
namespace Ui {
class Tfrmmain;
}

class Tfrmmain : public QMainWindow
{
    Q_OBJECT

public:
    explicit Tfrmmain(Tdm &dm, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    void FormCreate();
    bool terminationRequested() const { return m_terminate; }

private:
    std::unique_ptr<Ui::Tfrmmain> ui;
    Tdm &m_dm;
    bool m_terminate = false;
};
