#include "lobu-run/Twin.h"

#include "lobu-run/PictureWriter.h"

void PrepareImageReading(char**) {
    InstallImageReader();
}

// The twin draws the pictures itself.
void HandPicturesToTheTwin(char**) {}
