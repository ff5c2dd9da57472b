#pragma once
// The classic disabled look of a picture: its outline in the shadow colour over a copy in
// the highlight colour one pixel down and to the right. Light parts of the picture (the
// highlight and face tones) and transparent parts drop out.

#include <QColor>
#include <QImage>

namespace tembrel {

// One pixel wider and higher than `source`, transparent where nothing is drawn.
QImage EmbossedImage(const QImage& source, const QColor& highlight, const QColor& shadow);

} // namespace tembrel
