#pragma once
// Hidden switches of readerdesk for tests and support, read from the environment:
//   READERDESK_SCREENSHOT=path.png   after the deferred initialisation, save a picture of
//                                    the main window
//   READERDESK_SCREENSHOT_QUIT=1     then close the window (the program ends normally)
//   READERDESK_DUMP=path.json        write the state of the window's controls as JSON after
//                                    the deferred initialisation and after each request of
//                                    another start to come to the front
class MainWindow;
class SingleInstance;

void installDiagnostics(MainWindow &window, SingleInstance &instance);
