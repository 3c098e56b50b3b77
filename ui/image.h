// An image control: a widget that owns an off-screen raster of its own size,
// hands out its canvas to the views and shows it unscaled at its top-left
// corner.
#pragma once

#include <memory>

#include <QWidget>

#include "views/raster_canvas.h"

namespace putt {

class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent);
    ~TImage() override;

    // The drawing surface. The raster is made on the first request, with the
    // widget's size at that moment, and starts white.
    TRasterCanvas& Canvas();

    // Schedules a repaint after the views drew on the canvas. The canvas
    // itself does not know its pixels are on show.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TRasterCanvas> Bitmap;
};

}  // namespace putt
