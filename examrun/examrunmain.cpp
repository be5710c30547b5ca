/*
 * Builds the form; the destructor stands here because unique_ptr needs the complete Ui class.
 */
#include "examrunmain.h"
#include "ui_examrunmain.h"

#include "datam.h"

Tfrmmain::Tfrmmain(Tdm &dm, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Tfrmmain>()), m_dm(dm)
{
    ui->setupUi(this);
}

Tfrmmain::~Tfrmmain() = default;

void Tfrmmain::FormCreate()
{
}
