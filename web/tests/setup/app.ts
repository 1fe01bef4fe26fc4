// Every test runs with the app's wiring (app/wiring.ts): its views, so a view
// name that two files give fails here, and the shell's permission fallback.
import '../../app/wiring'
