// Resource numbers of lobu's own user interface.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_LOBUTYPE 129
#define IDD_ABOUTBOX 100
#define IDD_GETPARAMS 130
#define IDC_POINTS 1000
#define IDC_STEPS 1001
#define IDC_THRESHOLD 1002

// The document reuses the framework's Cut and Copy commands (57635, 57634) as its
// own: Cut starts a new experiment and Copy runs the next step.
#define ID_NEW_EXPERIMENT ID_EDIT_CUT
#define ID_NEXT_STEP ID_EDIT_COPY

// Commands of lobu's own.
#define ID_RUN_PAUSE 32773
