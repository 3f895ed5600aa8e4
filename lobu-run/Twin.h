// lobu-run and its drawing twin differ here alone: how images are read, and whether
// a run with pictures is handed to the twin. lobu-run (TwinNone.cpp) hands them over;
// lobu-run-qt (TwinQt.cpp) reads and draws them itself.
#pragma once

// Makes SignalSource read images: through Qt's readers, or by handing the run over.
void PrepareImageReading(char** argv);
// A run that writes pictures goes on in the twin, from its start.
void HandPicturesToTheTwin(char** argv);
