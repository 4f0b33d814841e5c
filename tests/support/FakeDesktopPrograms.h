#pragma once
// Stand-ins for the desktop's settings programs (gsettings, xfconf-query,
// plasma-apply-wallpaperimage), put first on PATH while the object lives. Each call is
// recorded as one line, the program's name and its arguments joined by "|"; a call whose
// arguments contain the text given to FailWhen fails with "refused" on its error output;
// `xfconf-query -l` lists the properties given to XfceProperties.

#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>

namespace lxtest {

class FakeDesktopPrograms {
public:
    FakeDesktopPrograms()
        : m_savedPath(qgetenv("PATH"))
    {
        const std::string script = "#!/bin/sh\n"
                                   "dir=$(dirname \"$0\")\n"
                                   "line=$(basename \"$0\")\n"
                                   "for a in \"$@\"; do line=\"$line|$a\"; done\n"
                                   "printf '%s\\n' \"$line\" >> \"$dir/calls\"\n"
                                   "if [ -s \"$dir/fail\" ] && printf '%s' \"$line\" | grep -qF -f \"$dir/fail\"; then\n"
                                   "  echo refused >&2; exit 1\n"
                                   "fi\n"
                                   "if [ \"$(basename \"$0\")\" = xfconf-query ] && [ \"$3\" = -l ]; then\n"
                                   "  cat \"$dir/xfce-properties\" 2>/dev/null\n"
                                   "fi\n";
        for (const char* program : {"gsettings", "xfconf-query", "plasma-apply-wallpaperimage"}) {
            const std::filesystem::path path = m_dir / program;
            WriteFile(path, script);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        qputenv("PATH", QByteArray(m_dir.path().c_str()) + ':' + m_savedPath);
    }
    ~FakeDesktopPrograms() { qputenv("PATH", m_savedPath); }
    FakeDesktopPrograms(const FakeDesktopPrograms&) = delete;
    FakeDesktopPrograms& operator=(const FakeDesktopPrograms&) = delete;

    void FailWhen(const QString& text)
    {
        if (!text.isEmpty())
            WriteFile(m_dir / "fail", text.toStdString() + "\n");
    }
    void XfceProperties(const QStringList& properties)
    {
        WriteFile(m_dir / "xfce-properties", (properties.join('\n') + '\n').toStdString());
    }
    QStringList Calls() const
    {
        return QString::fromStdString(ReadFile(m_dir / "calls")).split('\n', Qt::SkipEmptyParts);
    }

private:
    TempDir m_dir;
    QByteArray m_savedPath;
};

} // namespace lxtest
