// Every test sees the page and window views the app registers; a view name
// that two files give fails here.
import '../../app/views'
