#include "ui/image.h"

#include <QImage>
#include <QPainter>

namespace putt {

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, so Qt need not paint the window's
    // background underneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TImage::~TImage() = default;

TRasterCanvas& TImage::Canvas() {
    if (!Bitmap) Bitmap = std::make_unique<TRasterCanvas>(width(), height());
    return *Bitmap;
}

void TImage::Changed() { update(); }

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Bitmap || Bitmap->Width() < width() || Bitmap->Height() < height())
        painter.fillRect(rect(), palette().window());
    if (!Bitmap) return;
    // The QImage only borrows the raster's rows: the one copy of the pixels
    // per repaint is the one into the window's backing store.
    const QImage picture(Bitmap->Bits(), Bitmap->Width(), Bitmap->Height(), 3 * Bitmap->Width(),
                         QImage::Format_RGB888);
    painter.drawImage(0, 0, picture);
}

}  // namespace putt
