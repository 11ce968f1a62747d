// The demo's one classpath library: the game asks it for its version, so a missing library jar
// stops the game at once.
public final class DemoLibrary {
  private DemoLibrary() {}

  public static String version() {
    return "1.0";
  }
}
