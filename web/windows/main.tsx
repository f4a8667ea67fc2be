import "../styles/app.css";
import { bootstrap } from "./bootstrap";

bootstrap();
