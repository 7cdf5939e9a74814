#include "assets/jpeg_decode.h"

#include "platform/win32.h"

#include <string>

// The library's own end for a fatal error, its text under the picture's name as the caption,
// except that the process ends through the show's exit, which stops the sound before anything
// it plays from is destroyed. A pack cut short is named as the fault: the library would only
// see its input end ("Empty input file").
[[noreturn]] static void endOnFatalError(j_common_ptr info)
{
    const auto& source = *static_cast<const PictureSource*>(info->client_data);
    const std::string cut = source.entry ? packCutShort(source.file, source.directory, source.entry) : std::string();
    if (!cut.empty()) {
        MessageBoxA(nullptr, cut.c_str(), source.file, MB_ICONERROR);
        ExitProcess(1);
    }
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    const std::string caption = source.entry ? std::string(source.file) + ": " + source.entry : source.file;
    MessageBoxA(nullptr, text, caption.c_str(), MB_ICONERROR);
    ExitProcess(1);
}

void showPictureTooLarge(const char* name, JDIMENSION width, JDIMENSION height)
{
    char text[160];
    std::snprintf(text, sizeof text, "picture of %ux%u pixels, larger than the %ux%u the show takes", width, height,
                  MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    MessageBoxA(nullptr, text, name, MB_OK);
}

bool startDecompress(jpeg_decompress_struct& info, jpeg_error_mgr& errors, FILE* stream, const PictureSource& source,
                     JDIMENSION maxSide, const OutputLayout* layout)
{
    info.err = jpeg_std_error(&errors);
    // Kept by jpeg_create_decompress, for the fatal error's message.
    info.client_data = const_cast<PictureSource*>(&source);
    errors.error_exit = endOnFatalError;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    if (info.image_width > maxSide || info.image_height > maxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The library converts only these to its RGB layouts; any other keeps its default.
    const J_COLOR_SPACE space = info.jpeg_color_space;
    if (layout && (space == JCS_GRAYSCALE || space == JCS_RGB || space == JCS_YCbCr))
        info.out_color_space = layout->space;
    jpeg_start_decompress(&info);
    return true;
}
