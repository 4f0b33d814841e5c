/*
 * Builds an EXIF block in memory with libexif and splices it into a JPEG. Text, Short and Rational
 * each add one entry to the chosen IFD, storing numbers in the Intel byte order the constructor
 * sets. Jpeg then saves the block and inserts it as an APP1 segment right after the JPEG's first
 * two bytes.
 */
#pragma once
// Test pictures with camera data: an EXIF block built with libexif and put into a JPEG file
// as its APP1 segment.

#include "platform/wintypes/WinTypes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <libexif/exif-data.h>

namespace lxtest {

class ExifBuilder {
public:
    ExifBuilder() : m_data(exif_data_new())
    {
        exif_data_set_byte_order(m_data, EXIF_BYTE_ORDER_INTEL);
        // Keeps libexif from adjusting the entries to the specification, so the block holds the
        // entries as they were added.
        exif_data_unset_option(m_data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    }
    ~ExifBuilder() { exif_data_unref(m_data); }

    void Text(ExifIfd ifd, ExifTag tag, const char* text)
    {
        // The count includes the terminating NUL: "Cam" gives 4 components, and all 4 bytes are
        // copied.
        ExifEntry* e = Add(ifd, tag, EXIF_FORMAT_ASCII, std::strlen(text) + 1);
        std::memcpy(e->data, text, e->size);
    }
    void Short(ExifIfd ifd, ExifTag tag, ExifShort v) { exif_set_short(Add(ifd, tag, EXIF_FORMAT_SHORT, 1)->data, Order(), v); }
    void Rational(ExifIfd ifd, ExifTag tag, ExifLong num, ExifLong den)
    {
        exif_set_rational(Add(ifd, tag, EXIF_FORMAT_RATIONAL, 1)->data, Order(), ExifRational{num, den});
    }

    std::string Jpeg(const std::vector<BYTE>& jpeg)
    {
        unsigned char* block = nullptr;
        unsigned int size = 0;
        exif_data_save_data(m_data, &block, &size);
        // The first two bytes are the start-of-image marker, so the input needs at least that
        // many.
        std::string out(jpeg.begin(), jpeg.begin() + 2);
        out += "\xFF\xE1";
        // The big-endian length counts its own two bytes: a 100-byte block gives 0x00 0x66.
        out += char((size + 2) >> 8);
        out += char((size + 2) & 0xFF);
        out.append(reinterpret_cast<const char*>(block), size);
        out.append(jpeg.begin() + 2, jpeg.end());
        std::free(block);
        return out;
    }

private:
    ExifByteOrder Order() const { return exif_data_get_byte_order(m_data); }
    ExifEntry* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components)
    {
        ExifEntry* e = exif_entry_new();
        e->tag = tag;
        e->format = format;
        e->components = components;
        // An ASCII entry of 4 components is 4 bytes; a RATIONAL entry of 1 component is 8 bytes.
        e->size = static_cast<unsigned int>(exif_format_get_size(format) * components);
        e->data = static_cast<unsigned char*>(std::calloc(1, e->size));
        exif_content_add_entry(m_data->ifd[ifd], e);
        // The IFD holds its own reference after the add, so the returned entry stays valid while
        // m_data lives.
        exif_entry_unref(e);
        return e;
    }
    ExifData* m_data;
};

} // namespace lxtest
