#pragma once

#include "platform/Version.h"

namespace fettafile {

// The About window's texts. The author, the community, its address and its
// slogan are the program's own inventions.
inline constexpr char kAboutCaption[] = "Fettafile " FETTAFILE_SHORT_VERSION;
inline constexpr char kAboutMadeBy[] = "Programma freeware realizzato da ";
// The maker's name: the author the About window names, and the organisation
// in the program's records (QCoreApplication::organizationName).
#define FETTAFILE_AUTHOR_NAME "Nando Fettucci"
inline constexpr char kAuthorName[] = FETTAFILE_AUTHOR_NAME;
inline constexpr char kAboutAuthor[] = FETTAFILE_AUTHOR_NAME " (nando@bit.example.org)";
inline constexpr char kCommunityName[] = "Officina Bit";
inline constexpr char kCommunityAddress[] = "bit.example.org";
inline constexpr char kCommunitySlogan[] = "piccoli programmi per grandi idee";
inline constexpr char kAboutDedication[] = "per Officina Bit (bit.example.org)";
inline constexpr char kCommunityTip[] = "Officina Bit - piccoli programmi per grandi idee";
// Text1's greeting; every line, the last one too, ends in CR LF.
inline constexpr char kGreetingText[] =
    "Grazie per aver installato Fettafile " FETTAFILE_SHORT_VERSION
    "\r\n"
    "\r\n"
    "Il programma è stato realizzato appositamente per i visitatori di Officina Bit ma può "
    "essere distribuito liberamente a titolo gratuito. Sono graditi suggerimenti su come "
    "migliorare il programma.\r\n"
    "\r\n"
    "Potete trovare altri programmi creati dallo stesso autore di Fettafile entrando nella "
    "sezione \"Software\" di:\r\n"
    "bit.example.org\r\n";

}  // namespace fettafile
