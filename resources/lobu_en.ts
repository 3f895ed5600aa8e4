<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ro">
  <context>
    <name>StringTable</name>
    <message>
      <source>lobu</source>
      <translation>lobu</translation>
    </message>
    <message>
      <source>
Lobu
Lobu


Lobu.Document
Lobu Document</source>
      <translation>
Lobu
Lobu


Lobu.Document
Lobu Document</translation>
    </message>
    <message>
      <source>Ready        Ctrl+X - Experiment Nou     Ctrl+C - Pasul urmator</source>
      <translation>Ready        Ctrl+X - New experiment     Ctrl+C - Next step</translation>
    </message>
    <message>
      <source>Create a new document
New</source>
      <translation>Create a new document
New</translation>
    </message>
    <message>
      <source>Open an existing document
Open</source>
      <translation>Open an existing document
Open</translation>
    </message>
    <message>
      <source>Close the active document
Close</source>
      <translation>Close the active document
Close</translation>
    </message>
    <message>
      <source>Save the active document
Save</source>
      <translation>Save the active document
Save</translation>
    </message>
    <message>
      <source>Save the active document with a new name
Save As</source>
      <translation>Save the active document with a new name
Save As</translation>
    </message>
    <message>
      <source>Change the printing options
Page Setup</source>
      <translation>Change the printing options
Page Setup</translation>
    </message>
    <message>
      <source>Change the printer and printing options
Print Setup</source>
      <translation>Change the printer and printing options
Print Setup</translation>
    </message>
    <message>
      <source>Print the active document
Print</source>
      <translation>Print the active document
Print</translation>
    </message>
    <message>
      <source>Display full pages
Print Preview</source>
      <translation>Display full pages
Print Preview</translation>
    </message>
    <message>
      <source>Open this document</source>
      <translation>Open this document</translation>
    </message>
    <message>
      <source>Erase the selection
Erase</source>
      <translation>Erase the selection
Erase</translation>
    </message>
    <message>
      <source>Erase everything
Erase All</source>
      <translation>Erase everything
Erase All</translation>
    </message>
    <message>
      <source>Pasul urmator - 
Pasul urmator</source>
      <translation>The next step
Next step</translation>
    </message>
    <message>
      <source>Crearea unui nou set de vectori de intrare
Cut</source>
      <translation>Create a new set of input vectors
New experiment</translation>
    </message>
    <message>
      <source>Find the specified text
Find</source>
      <translation>Find the specified text
Find</translation>
    </message>
    <message>
      <source>Insert Clipboard contents
Paste</source>
      <translation>Insert Clipboard contents
Paste</translation>
    </message>
    <message>
      <source>Repeat the last action
Repeat</source>
      <translation>Repeat the last action
Repeat</translation>
    </message>
    <message>
      <source>Replace specific text with different text
Replace</source>
      <translation>Replace specific text with different text
Replace</translation>
    </message>
    <message>
      <source>Select the entire document
Select All</source>
      <translation>Select the entire document
Select All</translation>
    </message>
    <message>
      <source>Undo the last action
Undo</source>
      <translation>Undo the last action
Undo</translation>
    </message>
    <message>
      <source>Redo the previously undone action
Redo</source>
      <translation>Redo the previously undone action
Redo</translation>
    </message>
    <message>
      <source>Open another window for the active document
New Window</source>
      <translation>Open another window for the active document
New Window</translation>
    </message>
    <message>
      <source>Arrange icons at the bottom of the window
Arrange Icons</source>
      <translation>Arrange icons at the bottom of the window
Arrange Icons</translation>
    </message>
    <message>
      <source>Arrange windows so they overlap
Cascade Windows</source>
      <translation>Arrange windows so they overlap
Cascade Windows</translation>
    </message>
    <message>
      <source>Arrange windows as non-overlapping tiles
Tile Windows</source>
      <translation>Arrange windows as non-overlapping tiles
Tile Windows</translation>
    </message>
    <message>
      <source>Split the active window into panes
Split</source>
      <translation>Split the active window into panes
Split</translation>
    </message>
    <message>
      <source>Informatie despre autor
Autor</source>
      <translation>About the author
Author</translation>
    </message>
    <message>
      <source>Iesire
Iesire</source>
      <translation>Exit
Exit</translation>
    </message>
    <message>
      <source>Switch to the next window pane
Next Pane</source>
      <translation>Switch to the next window pane
Next Pane</translation>
    </message>
    <message>
      <source>Switch back to the previous window pane
Previous Pane</source>
      <translation>Switch back to the previous window pane
Previous Pane</translation>
    </message>
    <message>
      <source>EXT</source>
      <translation>EXT</translation>
    </message>
    <message>
      <source>CAP</source>
      <translation>CAP</translation>
    </message>
    <message>
      <source>NUM</source>
      <translation>NUM</translation>
    </message>
    <message>
      <source>SCRL</source>
      <translation>SCRL</translation>
    </message>
    <message>
      <source>OVR</source>
      <translation>OVR</translation>
    </message>
    <message>
      <source>REC</source>
      <translation>REC</translation>
    </message>
    <message>
      <source>Show or hide the toolbar
Toggle ToolBar</source>
      <translation>Show or hide the toolbar
Toggle ToolBar</translation>
    </message>
    <message>
      <source>Show or hide the status bar
Toggle StatusBar</source>
      <translation>Show or hide the status bar
Toggle StatusBar</translation>
    </message>
    <message>
      <source>Run the steps one after another, or pause the run
Run / Pause</source>
      <translation>Run the steps one after another, or pause the run
Run / Pause</translation>
    </message>
    <message>
      <source>Change the window size</source>
      <translation>Change the window size</translation>
    </message>
    <message>
      <source>Change the window position</source>
      <translation>Change the window position</translation>
    </message>
    <message>
      <source>Reduce the window to an icon</source>
      <translation>Reduce the window to an icon</translation>
    </message>
    <message>
      <source>Enlarge the window to full size</source>
      <translation>Enlarge the window to full size</translation>
    </message>
    <message>
      <source>Switch to the next document window</source>
      <translation>Switch to the next document window</translation>
    </message>
    <message>
      <source>Switch to the previous document window</source>
      <translation>Switch to the previous document window</translation>
    </message>
    <message>
      <source>Close the active window and prompts to save the documents</source>
      <translation>Close the active window and prompts to save the documents</translation>
    </message>
    <message>
      <source>Restore the window to normal size</source>
      <translation>Restore the window to normal size</translation>
    </message>
    <message>
      <source>Activate Task List</source>
      <translation>Activate Task List</translation>
    </message>
    <message>
      <source>Activate this window</source>
      <translation>Activate this window</translation>
    </message>
    <message>
      <source>Open</source>
      <translation>Open</translation>
    </message>
    <message>
      <source>Save As</source>
      <translation>Save As</translation>
    </message>
    <message>
      <source>All Files (*.*)</source>
      <translation>All Files (*.*)</translation>
    </message>
    <message>
      <source>Untitled</source>
      <translation>Untitled</translation>
    </message>
    <message>
      <source>Out of memory.</source>
      <translation>Out of memory.</translation>
    </message>
    <message>
      <source>on %1</source>
      <translation>on %1</translation>
    </message>
    <message>
      <source>Page %u</source>
      <translation>Page %u</translation>
    </message>
    <message>
      <source>prn</source>
      <translation>prn</translation>
    </message>
    <message>
      <source>Output.prn</source>
      <translation>Output.prn</translation>
    </message>
    <message>
      <source>Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||</source>
      <translation>Printer Files (*.prn)|*.prn|All Files (*.*)|*.*||</translation>
    </message>
    <message>
      <source>Print to File</source>
      <translation>Print to File</translation>
    </message>
    <message>
      <source>to %1</source>
      <translation>to %1</translation>
    </message>
    <message>
      <source>Invalid filename.</source>
      <translation>Invalid filename.</translation>
    </message>
    <message>
      <source>Failed to open document.</source>
      <translation>Failed to open document.</translation>
    </message>
    <message>
      <source>Failed to save document.</source>
      <translation>Failed to save document.</translation>
    </message>
    <message>
      <source>Save changes to %1?</source>
      <translation>Save changes to %1?</translation>
    </message>
    <message>
      <source>Failed to create empty document.</source>
      <translation>Failed to create empty document.</translation>
    </message>
    <message>
      <source>Could not start print job.</source>
      <translation>Could not start print job.</translation>
    </message>
    <message>
      <source>Internal application error.</source>
      <translation>Internal application error.</translation>
    </message>
    <message>
      <source>Command failed.</source>
      <translation>Command failed.</translation>
    </message>
    <message>
      <source>System registry entries have been removed and the INI file (if any) was deleted.</source>
      <translation>System registry entries have been removed and the INI file (if any) was deleted.</translation>
    </message>
    <message>
      <source>Please enter an integer.</source>
      <translation>Please enter an integer.</translation>
    </message>
    <message>
      <source>Please enter a number.</source>
      <translation>Please enter a number.</translation>
    </message>
    <message>
      <source>Please enter an integer between %1 and %2.</source>
      <translation>Please enter an integer between %1 and %2.</translation>
    </message>
    <message>
      <source>Please enter a number between %1 and %2.</source>
      <translation>Please enter a number between %1 and %2.</translation>
    </message>
    <message>
      <source>No error occurred.</source>
      <translation>No error occurred.</translation>
    </message>
    <message>
      <source>An unknown error occurred while accessing %1.</source>
      <translation>An unknown error occurred while accessing %1.</translation>
    </message>
    <message>
      <source>%1 was not found.</source>
      <translation>%1 was not found.</translation>
    </message>
    <message>
      <source>%1 contains an invalid path.</source>
      <translation>%1 contains an invalid path.</translation>
    </message>
    <message>
      <source>%1 could not be opened because there are too many open files.</source>
      <translation>%1 could not be opened because there are too many open files.</translation>
    </message>
    <message>
      <source>Access to %1 was denied.</source>
      <translation>Access to %1 was denied.</translation>
    </message>
    <message>
      <source>An invalid file handle was associated with %1.</source>
      <translation>An invalid file handle was associated with %1.</translation>
    </message>
    <message>
      <source>%1 could not be removed because it is the current directory.</source>
      <translation>%1 could not be removed because it is the current directory.</translation>
    </message>
    <message>
      <source>%1 could not be created because the directory is full.</source>
      <translation>%1 could not be created because the directory is full.</translation>
    </message>
    <message>
      <source>Seek failed on %1</source>
      <translation>Seek failed on %1</translation>
    </message>
    <message>
      <source>A hardware I/O error was reported while accessing %1.</source>
      <translation>A hardware I/O error was reported while accessing %1.</translation>
    </message>
    <message>
      <source>A sharing violation occurred while accessing %1.</source>
      <translation>A sharing violation occurred while accessing %1.</translation>
    </message>
    <message>
      <source>A locking violation occurred while accessing %1.</source>
      <translation>A locking violation occurred while accessing %1.</translation>
    </message>
    <message>
      <source>Disk full while accessing %1.</source>
      <translation>Disk full while accessing %1.</translation>
    </message>
    <message>
      <source>An attempt was made to access %1 past its end.</source>
      <translation>An attempt was made to access %1 past its end.</translation>
    </message>
    <message>
      <source>%1 would be larger than the file size limit allows.</source>
      <translation>%1 would be larger than the file size limit allows.</translation>
    </message>
    <message>
      <source>Tint every pixel by its nearest codebook entry
Cells</source>
      <translation>Tint every pixel by its nearest codebook entry
Cells</translation>
    </message>
    <message>
      <source>Save the picture as PNG or SVG, or the steps as an animated GIF
Export Picture</source>
      <translation>Save the picture as PNG or SVG, or the steps as an animated GIF
Export Picture</translation>
    </message>
    <message>
      <source>Show or hide the distortion curve of the active experiment
Distortion curve</source>
      <translation>Show or hide the distortion curve of the active experiment
Distortion curve</translation>
    </message>
    <message>
      <source>Move every entry to the mean of its points once more, without splitting
Lloyd iteration</source>
      <translation>Move every entry to the mean of its points once more, without splitting
Lloyd iteration</translation>
    </message>
    <message>
      <source>Iterate every codebook size until the squared error settles, then split: the LBG algorithm
Run LBG</source>
      <translation>Iterate every codebook size until the squared error settles, then split: the LBG algorithm
Run LBG</translation>
    </message>
    <message>
      <source>Scale the experiment to fill the window
Fit to window</source>
      <translation>Scale the experiment to fill the window
Fit to window</translation>
    </message>
    <message>
      <source>A new experiment whose points come from the seed you give, as lobu-run --seed makes them
Experiment with seed</source>
      <translation>A new experiment whose points come from the seed you give, as lobu-run --seed makes them
Experiment with seed</translation>
    </message>
    <message>
      <source>Start the codebook again on these points: by splitting, K random points, k-means++ or by hand
Start codebook</source>
      <translation>Start the codebook again on these points: by splitting, K random points, k-means++ or by hand
Start codebook</translation>
    </message>
    <message>
      <source>A new experiment whose points come from one of the course's distributions
Experiment from distribution</source>
      <translation>A new experiment whose points come from one of the course's distributions
Experiment from distribution</translation>
    </message>
    <message>
      <source>Click to add a point, drag to spray points, Shift+click or right click to remove the nearest
Points by hand</source>
      <translation>Click to add a point, drag to spray points, Shift+click or right click to remove the nearest
Points by hand</translation>
    </message>
    <message>
      <source>Drag an entry to move it; in an empty codebook, click to place entries
Entries by hand</source>
      <translation>Drag an entry to move it; in an empty codebook, click to place entries
Entries by hand</translation>
    </message>
    <message>
      <source>Draw the codebook as large discs over the links, and the points as dots
Large markers</source>
      <translation>Draw the codebook as large discs over the links, and the points as dots
Large markers</translation>
    </message>
    <message>
      <source>Show or hide the active experiment's picture or sound rebuilt from its codebook
Reconstruction</source>
      <translation>Show or hide the active experiment's picture or sound rebuilt from its codebook
Reconstruction</translation>
    </message>
    <message>
      <source>Show the last step in its phases: the links and cells of the codebook that assigned the points, and arrows to where the entries moved
Step in phases</source>
      <translation>Show the last step in its phases: the links and cells of the codebook that assigned the points, and arrows to where the entries moved
Step in phases</translation>
    </message>
    <message>
      <source>Fit to window, large markers, wide links, large text and thin rings together, for a room to read
Presentation</source>
      <translation>Fit to window, large markers, wide links, large text and thin rings together, for a room to read
Presentation</translation>
    </message>
    <message>
      <source>Draw the links two pixels wide
Wide links</source>
      <translation>Draw the links two pixels wide
Wide links</translation>
    </message>
    <message>
      <source>Show the status line and the panels' text in a larger size
Large text</source>
      <translation>Show the status line and the panels' text in a larger size
Large text</translation>
    </message>
    <message>
      <source>Draw the rings of the points the next assignment moves as thin outlines, none crowding another
Thin rings</source>
      <translation>Draw the rings of the points the next assignment moves as thin outlines, none crowding another
Thin rings</translation>
    </message>
    <message>
      <source>Distortion curve</source>
      <translation>Distortion curve</translation>
    </message>
    <message>
      <source>Save as &amp;PNG...</source>
      <translation>Save as &amp;PNG...</translation>
    </message>
    <message>
      <source>Save as &amp;SVG...</source>
      <translation>Save as &amp;SVG...</translation>
    </message>
    <message>
      <source>Save as &amp;CSV...</source>
      <translation>Save as &amp;CSV...</translation>
    </message>
    <message>
      <source>&amp;Mean error chart</source>
      <translation>&amp;Mean error chart</translation>
    </message>
    <message>
      <source>Signal-to-&amp;noise ratio chart</source>
      <translation>Signal-to-&amp;noise ratio chart</translation>
    </message>
    <message>
      <source>Mean error against codebook size</source>
      <translation>Mean error against codebook size</translation>
    </message>
    <message>
      <source>Signal-to-noise ratio</source>
      <translation>Signal-to-noise ratio</translation>
    </message>
    <message>
      <source>lobu, %1 points on %2 × %3</source>
      <translation>lobu, %1 points on %2 × %3</translation>
    </message>
    <message>
      <source> (seed %1)</source>
      <translation> (seed %1)</translation>
    </message>
    <message>
      <source>best possible for uniform points, 0.3772 √(A/K), where K ≤ N/%1</source>
      <translation>best possible for uniform points, 0.3772 √(A/K), where K ≤ N/%1</translation>
    </message>
    <message>
      <source>codebook size K (entries, log scale)</source>
      <translation>codebook size K (entries, log scale)</translation>
    </message>
    <message>
      <source>mean error (pixels, log scale)</source>
      <translation>mean error (pixels, log scale)</translation>
    </message>
    <message>
      <source> (other window)</source>
      <translation> (other window)</translation>
    </message>
    <message>
      <source>Lloyd iterations</source>
      <translation>Lloyd iterations</translation>
    </message>
    <message>
      <source>rate (bits per dimension)</source>
      <translation>rate (bits per dimension)</translation>
    </message>
    <message>
      <source>signal-to-noise ratio (dB)</source>
      <translation>signal-to-noise ratio (dB)</translation>
    </message>
    <message>
      <source>%1, %2 points on %3 × %4</source>
      <translation>%1, %2 points on %3 × %4</translation>
    </message>
    <message>
      <source>Am atins numarul maxim de pasi!</source>
      <translation>The step limit is reached!</translation>
    </message>
    <message>
      <source>Eroarea este sub pragul impus!</source>
      <translation>The error is below the threshold!</translation>
    </message>
    <message>
      <source>Step %1...</source>
      <translation>Step %1...</translation>
    </message>
    <message>
      <source>Lloyd iteration %1...</source>
      <translation>Lloyd iteration %1...</translation>
    </message>
    <message>
      <source>Undoing step %1...</source>
      <translation>Undoing step %1...</translation>
    </message>
    <message>
      <source>Opening %1...</source>
      <translation>Opening %1...</translation>
    </message>
  </context>
  <context>
    <name>Menu</name>
    <message>
      <source>&amp;New	Ctrl+N</source>
      <translation>&amp;New	Ctrl+N</translation>
    </message>
    <message>
      <source>E&amp;xit</source>
      <translation>E&amp;xit</translation>
    </message>
    <message>
      <source>&amp;Open...	Ctrl+O</source>
      <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
      <source>&amp;Toolbar</source>
      <translation>&amp;Toolbar</translation>
    </message>
    <message>
      <source>&amp;Status Bar</source>
      <translation>&amp;Status Bar</translation>
    </message>
    <message>
      <source>&amp;About lobu...</source>
      <translation>&amp;About lobu...</translation>
    </message>
    <message>
      <source>&amp;File</source>
      <translation>&amp;File</translation>
    </message>
    <message>
      <source>&amp;View</source>
      <translation>&amp;View</translation>
    </message>
    <message>
      <source>&amp;Help</source>
      <translation>&amp;Help</translation>
    </message>
    <message>
      <source>&amp;Close	Ctrl+F4</source>
      <translation>&amp;Close	Ctrl+F4</translation>
    </message>
    <message>
      <source>E&amp;xit	Alt+F4</source>
      <translation>E&amp;xit	Alt+F4</translation>
    </message>
    <message>
      <source>&amp;Export Picture...	Ctrl+E</source>
      <translation>&amp;Export Picture...	Ctrl+E</translation>
    </message>
    <message>
      <source>&amp;Save	Ctrl+S</source>
      <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
      <source>Sa&amp;ve As...	Ctrl+Shift+S</source>
      <translation>Sa&amp;ve As...	Ctrl+Shift+S</translation>
    </message>
    <message>
      <source>&amp;Print...	Ctrl+P</source>
      <translation>&amp;Print...	Ctrl+P</translation>
    </message>
    <message>
      <source>Print Previe&amp;w</source>
      <translation>Print Previe&amp;w</translation>
    </message>
    <message>
      <source>Experiment nou	Ctrl+X</source>
      <translation>New experiment	Ctrl+X</translation>
    </message>
    <message>
      <source>Next step	Ctrl+C</source>
      <translation>Next step	Ctrl+C</translation>
    </message>
    <message>
      <source>&amp;Paste	Ctrl+V</source>
      <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message>
      <source>Undo step	Ctrl+Z</source>
      <translation>Undo step	Ctrl+Z</translation>
    </message>
    <message>
      <source>Run / Pause	F5</source>
      <translation>Run / Pause	F5</translation>
    </message>
    <message>
      <source>Lloyd iteration	Ctrl+I</source>
      <translation>Lloyd iteration	Ctrl+I</translation>
    </message>
    <message>
      <source>Run LBG	Shift+F5</source>
      <translation>Run LBG	Shift+F5</translation>
    </message>
    <message>
      <source>Experiment with seed...</source>
      <translation>Experiment with seed...</translation>
    </message>
    <message>
      <source>Start codebook...</source>
      <translation>Start codebook...</translation>
    </message>
    <message>
      <source>Experiment from distribution...</source>
      <translation>Experiment from distribution...</translation>
    </message>
    <message>
      <source>Points by &amp;hand</source>
      <translation>Points by &amp;hand</translation>
    </message>
    <message>
      <source>Entries by han&amp;d</source>
      <translation>Entries by han&amp;d</translation>
    </message>
    <message>
      <source>&amp;Cells	Ctrl+L</source>
      <translation>&amp;Cells	Ctrl+L</translation>
    </message>
    <message>
      <source>Distortion &amp;curve	Ctrl+G</source>
      <translation>Distortion &amp;curve	Ctrl+G</translation>
    </message>
    <message>
      <source>&amp;Fit to window</source>
      <translation>&amp;Fit to window</translation>
    </message>
    <message>
      <source>Large &amp;markers</source>
      <translation>Large &amp;markers</translation>
    </message>
    <message>
      <source>&amp;Reconstruction</source>
      <translation>&amp;Reconstruction</translation>
    </message>
    <message>
      <source>Step in &amp;phases</source>
      <translation>Step in &amp;phases</translation>
    </message>
    <message>
      <source>Pr&amp;esentation	F11</source>
      <translation>Pr&amp;esentation	F11</translation>
    </message>
    <message>
      <source>&amp;Wide links</source>
      <translation>&amp;Wide links</translation>
    </message>
    <message>
      <source>Large te&amp;xt</source>
      <translation>Large te&amp;xt</translation>
    </message>
    <message>
      <source>Thin r&amp;ings</source>
      <translation>Thin r&amp;ings</translation>
    </message>
    <message>
      <source>&amp;New Window</source>
      <translation>&amp;New Window</translation>
    </message>
    <message>
      <source>&amp;Cascade</source>
      <translation>&amp;Cascade</translation>
    </message>
    <message>
      <source>&amp;Tile</source>
      <translation>&amp;Tile</translation>
    </message>
    <message>
      <source>&amp;Arrange Icons</source>
      <translation>&amp;Arrange Icons</translation>
    </message>
    <message>
      <source>&amp;Autor</source>
      <translation>&amp;Author</translation>
    </message>
    <message>
      <source>&amp;Edit</source>
      <translation>&amp;Edit</translation>
    </message>
    <message>
      <source>&amp;Window</source>
      <translation>&amp;Window</translation>
    </message>
  </context>
  <context>
    <name>Dialog</name>
    <message>
      <source>OK</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>Numarul de puncte in plan</source>
      <translation>Number of points in the plane</translation>
    </message>
    <message>
      <source>Numarul de pasi </source>
      <translation>Number of steps</translation>
    </message>
    <message>
      <source>Pragul de eroare medie</source>
      <translation>Mean error threshold</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Seed (0 to 4294967295)</source>
      <translation>Seed (0 to 4294967295)</translation>
    </message>
    <message>
      <source>Start: split, random, kmeans++ or hand</source>
      <translation>Start: split, random, kmeans++ or hand</translation>
    </message>
    <message>
      <source>Entries (random and kmeans++)</source>
      <translation>Entries (random and kmeans++)</translation>
    </message>
    <message>
      <source>Split offset (pixels, 1 by default)</source>
      <translation>Split offset (pixels, 1 by default)</translation>
    </message>
    <message>
      <source>Split direction: random or fixed</source>
      <translation>Split direction: random or fixed</translation>
    </message>
    <message>
      <source>Distribution[:parameters]</source>
      <translation>Distribution[:parameters]</translation>
    </message>
    <message>
      <source>uniform, gaussians:3:0.06, annulus:0.25:0.45,</source>
      <translation>uniform, gaussians:3:0.06, annulus:0.25:0.45,</translation>
    </message>
    <message>
      <source>e-shape:0.2, ar1:0.9, laplacian:0.08</source>
      <translation>e-shape:0.2, ar1:0.9, laplacian:0.08</translation>
    </message>
    <message>
      <source>Lobu</source>
      <translation>Lobu</translation>
    </message>
    <message>
      <source>(c) lobu</source>
      <translation>(c) lobu</translation>
    </message>
    <message>
      <source>Ver. 1.0</source>
      <translation>Ver. 1.0</translation>
    </message>
    <message>
      <source>Dialog</source>
      <translation>New experiment</translation>
    </message>
    <message>
      <source>Experiment with seed</source>
      <translation>Experiment with seed</translation>
    </message>
    <message>
      <source>Start codebook</source>
      <translation>Start codebook</translation>
    </message>
    <message>
      <source>Experiment from distribution</source>
      <translation>Experiment from distribution</translation>
    </message>
    <message>
      <source>About lobu</source>
      <translation>About lobu</translation>
    </message>
  </context>
  <context>
    <name>Printing</name>
    <message>
      <source>Printing</source>
      <translation>Printing</translation>
    </message>
    <message>
      <source>on the</source>
      <translation>on the</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
  </context>
  <context>
    <name>Print</name>
    <message>
      <source>%1 is not a regular file.</source>
      <translation>%1 is not a regular file.</translation>
    </message>
  </context>
  <context>
    <name>Settings</name>
    <message>
      <source>the file could not be written</source>
      <translation>the file could not be written</translation>
    </message>
    <message>
      <source>The settings file %1 is not a regular file, so lobu starts with its default settings and will not write them there.</source>
      <translation>The settings file %1 is not a regular file, so lobu starts with its default settings and will not write them there.</translation>
    </message>
    <message>
      <source>The settings could not be saved in %1: %2.
The recent-file list and the print preview setting of this session are lost.</source>
      <translation>The settings could not be saved in %1: %2.
The recent-file list and the print preview setting of this session are lost.</translation>
    </message>
    <message>
      <source>it is not a regular file</source>
      <translation>it is not a regular file</translation>
    </message>
  </context>
  <context>
    <name>Progress</name>
    <message>
      <source>Cancel</source>
      <translation>Cancel</translation>
    </message>
  </context>
  <context>
    <name>Shell</name>
    <message>
      <source>The switch %1 needs the name of the file to print.</source>
      <translation>The switch %1 needs the name of the file to print.</translation>
    </message>
    <message>
      <source>The picture could not be exported to %1: %2.</source>
      <translation>The picture could not be exported to %1: %2.</translation>
    </message>
  </context>
  <context>
    <name>View</name>
    <message>
      <source>Step </source>
      <translation>Step </translation>
    </message>
    <message>
      <source> Nr.centroizi: </source>
      <translation> Centroids: </translation>
    </message>
    <message>
      <source> eroare absoluta </source>
      <translation> total error </translation>
    </message>
    <message>
      <source> eroare medie </source>
      <translation> mean error </translation>
    </message>
  </context>
  <context>
    <name>Reconstruction</name>
    <message>
      <source>infinite (no difference)</source>
      <translation>infinite (no difference)</translation>
    </message>
    <message>
      <source>-infinite</source>
      <translation>-infinite</translation>
    </message>
    <message>
      <source> dB</source>
      <translation> dB</translation>
    </message>
    <message>
      <source>Play &amp;original</source>
      <translation>Play &amp;original</translation>
    </message>
    <message>
      <source>Play &amp;rebuilt</source>
      <translation>Play &amp;rebuilt</translation>
    </message>
    <message>
      <source>Reconstruction</source>
      <translation>Reconstruction</translation>
    </message>
    <message>
      <source>Picture</source>
      <translation>Picture</translation>
    </message>
    <message>
      <source>Rebuilt</source>
      <translation>Rebuilt</translation>
    </message>
    <message>
      <source>Out of memory: the signal is too large to be rebuilt in the memory there is.</source>
      <translation>Out of memory: the signal is too large to be rebuilt in the memory there is.</translation>
    </message>
    <message>
      <source>No experiment is active.</source>
      <translation>No experiment is active.</translation>
    </message>
    <message>
      <source>The active experiment is not on a picture or a sound: open one (File &gt; Open) to see it rebuilt from its codebook.</source>
      <translation>The active experiment is not on a picture or a sound: open one (File &gt; Open) to see it rebuilt from its codebook.</translation>
    </message>
    <message>
      <source>No codebook yet: the first step makes one.</source>
      <translation>No codebook yet: the first step makes one.</translation>
    </message>
    <message>
      <source>Each pair of neighbouring pixels is coded by its nearest entry.</source>
      <translation>Each pair of neighbouring pixels is coded by its nearest entry.</translation>
    </message>
    <message>
      <source> This machine has no audio output: the sounds cannot be played here.</source>
      <translation> This machine has no audio output: the sounds cannot be played here.</translation>
    </message>
    <message>
      <source>bits per pixel</source>
      <translation>bits per pixel</translation>
    </message>
    <message>
      <source>bits per sample</source>
      <translation>bits per sample</translation>
    </message>
    <message>
      <source>no bits at all</source>
      <translation>no bits at all</translation>
    </message>
    <message>
      <source>K = %1    %2 %3    compression %4 against %5 bits    %6 %7</source>
      <translation>K = %1    %2 %3    compression %4 against %5 bits    %6 %7</translation>
    </message>
    <message>
      <source>PSNR</source>
      <translation>PSNR</translation>
    </message>
    <message>
      <source>SNR</source>
      <translation>SNR</translation>
    </message>
    <message>
      <source>Difference × %1 (mid grey: none)</source>
      <translation>Difference × %1 (mid grey: none)</translation>
    </message>
    <message>
      <source>Samples %1 to %2 of %3: original (blue), rebuilt (red)</source>
      <translation>Samples %1 to %2 of %3: original (blue), rebuilt (red)</translation>
    </message>
    <message>
      <source>K</source>
      <translation>K</translation>
    </message>
    <message>
      <source>(no codebook yet)</source>
      <translation>(no codebook yet)</translation>
    </message>
    <message>
      <source>The audio output cannot play %1 samples a second.</source>
      <translation>The audio output cannot play %1 samples a second.</translation>
    </message>
    <message>
      <source>&amp;Save rebuilt picture as PNG...</source>
      <translation>&amp;Save rebuilt picture as PNG...</translation>
    </message>
    <message>
      <source>&amp;Fit to panel</source>
      <translation>&amp;Fit to panel</translation>
    </message>
  </context>
  <context>
    <name>MainFrame</name>
    <message>
      <source>Seed %1</source>
      <translation>Seed %1</translation>
    </message>
    <message>
      <source>%1 entries, only %2 points</source>
      <translation>%1 entries, only %2 points</translation>
    </message>
    <message>
      <source>Mean squared error %1</source>
      <translation>Mean squared error %1</translation>
    </message>
    <message>
      <source>, Lloyd iteration %1</source>
      <translation>, Lloyd iteration %1</translation>
    </message>
    <message>
      <source>Ex&amp;amples</source>
      <translation>Ex&amp;amples</translation>
    </message>
    <message>
      <source>&amp;Language</source>
      <translation>&amp;Language</translation>
    </message>
    <message>
      <source>Opens the example </source>
      <translation>Opens the example </translation>
    </message>
    <message>
      <source>(no examples installed)</source>
      <translation>(no examples installed)</translation>
    </message>
  </context>
</TS>
