#pragma once
// The record of one browsed file or folder, the thumbnail box shared by every thumbnail list,
// and the header probe that fills a record's picture facts, size and dates.

#include "imaging/ImageEx.h"

#include <QString>

#include <cstdint>

// The thumbnail box: width 4p and height 3p for the size slider's position p (10..100).
// Changed only by the thumbnail list on the user-interface thread; workers get a copy.
extern int g_nThumbWidth;
extern int g_nThumbHeight;
constexpr int THUMB_MARGIN = 6;
constexpr int THUMB_CAPTION = 12;
// Format id of a folder record.
constexpr BYTE FILEITEM_FOLDER_FORMAT = 255;

class CFileItem {
public:
    BOOL m_bCut = 0;
    BOOL m_bFolder = 0;
    BOOL m_bThumbReady = 0;
    BYTE m_nFormat = 0;
    BYTE m_nBpp = 8;
    int m_nIcon = 0;
    int m_nFrames = 0;
    std::int64_t m_nSize = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::int64_t m_tCreated = 0;
    QString m_strName;
    QString m_strType;
    QString m_strPath;
    QString m_strCreated;
    QString m_strModified;
    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;
    CImageEx m_thumb;

    // Copies everything but the cut flag, which a copy starts without; the thumbnail is an
    // independent picture with its selection and alpha.
    void CopyFrom(const CFileItem& src);
};

// Local time in English, "Mon Dec  7 09:05:01 2026": weekday, month, blank-padded day,
// time and year.
QString FormatFileTime(std::int64_t secondsSinceEpoch);

// Size text of the lists: "%.2f <mbUnit>" of size / 1048576 from 1,048,576 bytes up,
// "%.2f KB" of size / 1024 from 1,024 bytes up, else "%d Bytes". The report column says "MBs",
// the tooltip "MB".
QString FileSizeText(std::int64_t size, const char* mbUnit);
// "width x height x bits".
QString ResolutionText(const CFileItem& item);

// Size and times of a file, in seconds since the epoch. Creation time is the birth time where
// the file system keeps one, else the modification time.
struct FileStatus {
    std::int64_t size = 0;
    std::int64_t created = 0;
    std::int64_t modified = 0;
};
// False for a path that is not a readable regular file (a pipe or device is never opened).
bool ReadFileStatus(const QByteArray& path, FileStatus& status);

// Loads the picture at `path` (escape value 1: its header only) through a read buffer the
// calling thread keeps: freeing a large buffer after every file unmaps it, which costs every
// core running this process a flush of its address cache, and the listing and thumbnail threads
// then wait on one another.
bool LoadPictureFile(const QByteArray& path, DWORD format, CImageEx& image);

// Fills width, height, bits per pixel and frames from a header-only load in the record's
// m_nFormat (the caller sets it; a file without a picture format is not read at all), then size and dates from the file system. 1 when the file's
// status was read; 0 for a null record or a path that is not a readable regular file (a pipe
// or device is never opened). Creation time is the birth time where the file system keeps
// one, else the modification time.
int ReadFileItemInfo(const QString& path, CFileItem* item);
