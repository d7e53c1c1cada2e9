// Program entry: the main window, its message loop, and an orderly close.
#include "app/main.h"

int main(int, char**) {
  TMainForm form;
  if (!form.FormCreate()) return 1;
  form.FormShow();
  form.Run();
  form.FormClose();
  return 0;
}
