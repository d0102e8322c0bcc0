#pragma once

#include <memory>
#include <optional>
#include <vector>

namespace scrivane {

class TDGraphic;
class TDGroup;
class TDLayer;

using TDGraphicPtr = std::shared_ptr<TDGraphic>;
// An ordered list of graphics; in a group, index = z-order (last on top).
using TDGraphicArray = std::vector<TDGraphicPtr>;

// The index that means "none": no child, no node.
inline constexpr int TDNotFound = 0x7fffffff;

// Fill and stroke style codes as stored in documents.
enum TDFillStyleCode : int {
    TDFillNone = 0,
    TDFillColor = 1,
    TDFillImage = 2,
    TDFillGradient = 3,
    TDFillText = 4
};
enum TDStrokeStyleCode : int { TDStrokeNone = 0, TDStrokeLine = 1, TDStrokeBrush = 2, TDStrokeText = 3 };

// The file formats of an export.  The values are the tags the export
// accessory's popup keeps with its items.
enum class ExportFileFormat : int { Bmp = -1, Eps = 0, Jpeg = 1, Pdf = 2, Png = 3, Tiff = 4, Svg = 6, Gif = 7 };

// The format a popup item's tag names; nothing for an unknown tag.
inline std::optional<ExportFileFormat> exportFileFormatForTag(int tag)
{
    switch (tag) {
    case -1: return ExportFileFormat::Bmp;
    case 0: return ExportFileFormat::Eps;
    case 1: return ExportFileFormat::Jpeg;
    case 2: return ExportFileFormat::Pdf;
    case 3: return ExportFileFormat::Png;
    case 4: return ExportFileFormat::Tiff;
    case 6: return ExportFileFormat::Svg;
    case 7: return ExportFileFormat::Gif;
    default: return std::nullopt;
    }
}

} // namespace scrivane
