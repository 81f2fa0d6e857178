// The form generator on the web page; the application files it saves land in
// the module's /applications, from where the page offers them as downloads.
#include "appform/application_driver.h"
#include "host/web/web_host.h"

int main() {
  host::web::run(appform::entry, "/applications");
}
